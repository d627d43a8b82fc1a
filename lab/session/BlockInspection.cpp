/*
 * Runs the block codec over a view of the one 8 x 8 block that holds a pixel and gathers its
 * numbers at each stage. Inspect fills the samples and steps from the pixels, then compresses the
 * view twice, at scale 0 for the plain coefficients and at the quality's scale for the quantised
 * ones. Last, the whole step runs on a copied bitmap, whose pixels are converted back to planes
 * for the reconstruction. The errors are taken against the samples, so those must be filled first.
 */
#include "lab/session/BlockInspection.h"

#include <algorithm>
#include <new>

#include "codec/CodecRun.h"
#include "codec/block/BlockTables.h"
#include "codec/block/CBlockCodec.h"
#include "codec/block/ColourConversion.h"
#include "core/Bitmap.h"
#include "lab/session/RegionCoding.h"

BlockInspection BlockInspection::Inspect(const PixelBuffer& pixels, std::int32_t x, std::int32_t y,
                                         std::int32_t quality) {
    BlockInspection b;
    b.column = x / 8;
    b.row = y / 8;
    // In a picture 20 pixels wide, x = 18 gives column 2, so the rectangle starts at 16 and is
    // min(8, 20 - 16) = 4 wide. The pixel must lie inside the picture: a block wholly past the
    // edge would get a width or height of zero or less.
    const RegionCoding::Rect r{b.column * 8, b.row * 8, std::min(8, pixels.width - b.column * 8),
                               std::min(8, pixels.height - b.row * 8)};
    const PixelBuffer view = RegionCoding::View(pixels, r);
    b.x = r.x;
    b.y = r.y;
    b.width = r.w;
    b.height = r.h;
    const float scale = CodecRun::ScaleForQuality(quality);
    b.quantised = scale != 0.0f;
    for (int k = 0; k < 64; ++k) {
        const int rr = k / 8;
        const int cc = k % 8;
        const bool present = rr < r.h && cc < r.w;
        for (Plane& p : b.planes) p.present[k] = present;
        PlaneValues v{0, 0, 0};
        if (present) {
            const std::uint8_t* px = view.Pixel(cc, rr);
            v = ForwardConvert(px[0], px[1], px[2]);
        }
        b.planes[0].samples[k] = present ? static_cast<float>(static_cast<double>(v.y) + 128.0) : 0.0f;
        b.planes[1].samples[k] = present ? static_cast<float>(static_cast<double>(v.cr) + 128.0) : 0.0f;
        b.planes[2].samples[k] = present ? static_cast<float>(static_cast<double>(v.cb) + 128.0) : 0.0f;
        // At scale 0 these steps are all 0, so check `quantised` before dividing by one.
        b.planes[0].steps[k] = static_cast<double>(g_lumQuant[k]) * scale;
        b.planes[1].steps[k] = static_cast<double>(g_chromQuant[k]) * scale;
        b.planes[2].steps[k] = static_cast<double>(g_chromQuant[k]) * scale;
    }
    // The codec reads the pixels only; the block's copy keeps the picture untouched.
    CBlockCodec codec(view);
    const CodecExecution::Settings execution{CodecExecution::SimdFromEnvironment(), 1};
    codec.Compress({0.0f, execution});  // normalised, unquantised coefficients
    // Taken once and read again after the second Compress, so the copies below rely on the codec
    // keeping its blocks in the same storage.
    const FloatBlock* planes[3] = {codec.Blocks(0), codec.Blocks(1), codec.Blocks(2)};
    for (int p = 0; p < 3; ++p) std::copy_n(planes[p]->m_data, 64, b.planes[p].coefficients);
    codec.Compress({scale, execution});
    for (int p = 0; p < 3; ++p) {
        std::copy_n(planes[p]->m_data, 64, b.planes[p].quantised);
        b.planes[p].zeros = static_cast<int>(std::count(b.planes[p].quantised, b.planes[p].quantised + 64, 0.0f));
    }
    // The step itself on a copy of the block: what it writes there in the whole picture.
    std::unique_ptr<Bitmap> copy = Bitmap::Create(r.w, r.h);
    if (!copy) throw std::bad_alloc();
    const PixelBuffer& out = copy->Pixels();
    RegionCoding::CopyRect(view, out, RegionCoding::Rect{0, 0, r.w, r.h});
    CBlockCodec step(out);
    CodecRun::RunCosine(step, quality, execution);
    for (int k = 0; k < 64; ++k) {
        const int rr = k / 8;
        const int cc = k % 8;
        if (rr >= r.h || cc >= r.w) {
            for (Plane& p : b.planes) p.reconstruction[k] = p.error[k] = 0.0f;
            continue;
        }
        const std::uint8_t* px = out.Pixel(cc, rr);
        std::copy_n(px, 3, b.pixels[k]);
        const PlaneValues v = ForwardConvert(px[0], px[1], px[2]);
        const float values[3] = {v.y, v.cr, v.cb};
        for (int p = 0; p < 3; ++p) {
            Plane& plane = b.planes[p];
            plane.reconstruction[k] = static_cast<float>(static_cast<double>(values[p]) + 128.0);
            // Positive where the step made the value larger: sample 100 and reconstruction 103
            // give 3.
            plane.error[k] = plane.reconstruction[k] - plane.samples[k];
        }
    }
    return b;
}
