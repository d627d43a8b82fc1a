#pragma once

#include <memory>

#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/Bitmap.h"

// The picture state of the view's module. Either all three are set (a picture is
// loaded) or none is. Empty at start, set together by a successful File > Open,
// released when the view is destroyed. The view owns them; both codecs borrow the
// bitmap's pixels.

// The loaded picture: owns the 24-bit pixel memory that the view draws from and the
// codecs rewrite in place.
extern std::unique_ptr<Bitmap> g_pMemDC;
extern std::unique_ptr<CBlockCodec> g_pBlockCodec;
extern std::unique_ptr<CWaveletCodec> g_pWaveletCodec;
