/*
 * Follows one tile through a wavelet step: samples are gathered from the planes or the loaded
 * pixels, WaveletTiles::Inspect works on them, and each position is then labelled with its band,
 * level, offset, pixel and error. The two counts read the workings that call fills in, so they
 * describe a tile only after Inspect has returned it. Indices keep a row stride of 16 even where
 * the picture's edge cuts the tile short.
 */
#include "lab/session/TileInspection.h"

#include "codec/CodecRun.h"
#include "codec/wavelet/WaveletTiles.h"
#include "lab/WaveletBands.h"

int TileInspection::Flattened() const {
    int n = 0;
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Columns(); ++c) {
            const int at = r * kSide + c;
            if (!workings.reset[at]) continue;
            bool was128 = true;
            for (int k = 0; k < 3; ++k) was128 = was128 && workings.decomposed[k][at] == 128;
            n += was128 ? 0 : 1;
        }
    return n;
}

int TileInspection::Reset() const {
    int n = 0;
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Columns(); ++c) n += workings.reset[r * kSide + c] ? 1 : 0;
    return n;
}

TileInspection TileInspection::Inspect(const PixelBuffer& loaded, const std::int32_t* const* planes, std::int32_t x,
                                       std::int32_t y, std::int32_t quality) {
    TileInspection t;
    const std::int32_t width = loaded.width;
    const std::int32_t height = loaded.height;
    t.column = x / kSide;
    t.row = y / kSide;
    t.x = t.column * kSide;
    t.y = t.row * kSide;
    t.threshold = CodecRun::ThresholdForQuality(quality);
    // A tile at the edge holds what is left of the picture: at width 20, column 1 starts at x = 16
    // and rw is 4. Samples beyond rw or rh stay zero.
    const int rw = width - t.x < kSide ? width - t.x : kSide;
    const int rh = height - t.y < kSide ? height - t.y : kSide;
    for (int r = 0; r < rh; ++r)
        for (int c = 0; c < rw; ++c) {
            const int at = r * kSide + c;
            const std::size_t sample =
                static_cast<std::size_t>(t.y + r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(t.x + c);
            const std::uint8_t* px = loaded.Pixel(t.x + c, t.y + r);
            for (int k = 0; k < 3; ++k) t.samples[k][at] = planes != nullptr ? planes[k][sample] : px[k];
        }
    const std::int32_t* const samples[3] = {t.samples[0], t.samples[1], t.samples[2]};
    WaveletTiles::Inspect(samples, width, height, t.y, t.x, t.threshold, &t.workings);

    const WaveletBands bands(width, height, WaveletTiles::kLevels);
    for (int r = 0; r < rh; ++r)
        for (int c = 0; c < rw; ++c) {
            const int at = r * kSide + c;
            const std::int32_t py = t.y + r;
            const std::int32_t px = t.x + c;
            // The result at a sample's position stands in the codec's layout where the
            // last split that moved it put it (WaveletTiles::LayoutIndex).
            const int ly = WaveletTiles::AxisLevel(py, height, WaveletTiles::kLevels);
            const int lx = WaveletTiles::AxisLevel(px, width, WaveletTiles::kLevels);
            // Each level splits only the low region of the one before, so the axis that stops
            // first decides: levels 0 and 2 give f = 0.
            const int f = ly < lx ? ly : lx;
            const int band =
                bands.Band(WaveletTiles::LayoutIndex(py, height, f), WaveletTiles::LayoutIndex(px, width, f));
            t.lowBand[at] = WaveletTiles::InLowBand(py, px, width, height, WaveletTiles::kLevels);
            // Asked before the band because the two can disagree: at width 20, layout columns 0
            // and 1 pass i * 16 < 20, while four halvings leave one low column.
            if (t.lowBand[at]) {
                t.orientation[at] = Orientation::Low;
                t.level[at] = WaveletTiles::kLevels - 1;
            } else if (band == WaveletBands::kLow) {
                t.orientation[at] = Orientation::Unpaired;
                t.level[at] = f;
            } else {
                // Bands come in threes per level, in the enum's order after Low: band 5 gives
                // level 4 / 3 = 1 and orientation 1 + 4 % 3 = 2, LH.
                t.level[at] = (band - 1) / 3;
                t.orientation[at] = static_cast<Orientation>(1 + (band - 1) % 3);
            }
            // 384 is 3 * 128. Offsets of opposite sign cancel: 130, 126 and 128 give 0.
            t.offset[at] = std::int64_t{t.workings.decomposed[0][at]} + t.workings.decomposed[1][at] +
                           t.workings.decomposed[2][at] - 384;
            for (int k = 0; k < 3; ++k) {
                const std::int32_t v = t.workings.reconstructed[k][at];
                t.pixels[at][k] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
                // Taken from the value before clamping: v = 260 against a sample of 250 stores
                // pixel 255 but error 10.
                t.error[k][at] = v - t.samples[k][at];
            }
        }
    return t;
}
