#pragma once

#include "platform/framework/StandardIds.h"
#include "view/ViewIds.h"

// The program's own resource and command ids. They share one numbering with the
// framework's standard ids (StandardIds.h); the view's own (the quality dialog, the
// transform commands) are in view/ViewIds.h:
//   IDD_QUALITY 130, IDC_QUALITY 1001, ID_TRANSFORM_COSINE 32771,
//   ID_TRANSFORM_WAVELET 32773.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_MOZARO_DOCUMENT_ICON = 129;
