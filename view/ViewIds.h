#pragma once

#include "platform/framework/StandardIds.h"

// The ids of what the view owns: the quality dialog and its field, and the two
// transform commands. They are part of the program's one numbering, which
// app/Resource.h lists whole.
constexpr int IDD_QUALITY = 130;
constexpr int IDC_QUALITY = 1001;
constexpr int ID_TRANSFORM_COSINE = 32771;
constexpr int ID_TRANSFORM_WAVELET = 32773;
