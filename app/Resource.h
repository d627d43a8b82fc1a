#pragma once

#include "platform/framework/StandardIds.h"

// The program's own resource and command ids. They share one numbering with the
// framework's standard ids (StandardIds.h).
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_MOZARO_DOCUMENT_ICON = 129;
constexpr int IDD_QUALITY = 130;
constexpr int IDC_QUALITY = 1001;
constexpr int ID_TRANSFORM_COSINE = 32771;
constexpr int ID_TRANSFORM_WAVELET = 32773;
