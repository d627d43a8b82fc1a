#include <gtest/gtest.h>

#include <cstring>

#include "codec/CodecRun.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "lab/session/RegionCoding.h"
#include "tests/lab/session/LabPictures.h"

namespace {

using RegionCoding::Rect;

TEST(RegionCodingTest, AlignGrowsToUnitsAndClipsToThePicture) {
    struct Case {
        Rect in;
        Rect out;
    };
    const Case cases[] = {
        {{10, 5, 30, 20}, {0, 0, 48, 32}},       // grows outward on every side
        {{16, 16, 16, 16}, {16, 16, 16, 16}},    // already aligned
        {{60, 40, 100, 100}, {48, 32, 22, 13}},  // right and top end at the picture's edges
        {{-5, -5, 10, 10}, {0, 0, 16, 16}},      // clipped first
        {{80, 0, 10, 10}, {}},                   // outside
        {{3, 3, 0, 5}, {}},                      // empty
    };
    for (const Case& c : cases) EXPECT_EQ(RegionCoding::Align(c.in, 70, 45), c.out) << c.in.x << "," << c.in.y;
}

// The pieces cover the outer rectangle minus the inner one exactly once.
TEST(RegionCodingTest, SubtractCoversTheRestOnce) {
    const Rect outer{0, 0, 64, 48};
    for (const Rect& inner :
         {Rect{16, 16, 16, 16}, Rect{0, 0, 64, 48}, Rect{0, 32, 80, 32}, Rect{}, Rect{48, 0, 16, 48}}) {
        int count[48][64] = {};
        for (const Rect& p : RegionCoding::Subtract(outer, inner))
            for (int y = p.y; y < p.y + p.h; ++y)
                for (int x = p.x; x < p.x + p.w; ++x) ++count[y][x];
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= inner.x && x < inner.x + inner.w && y >= inner.y && y < inner.y + inner.h;
                ASSERT_EQ(count[y][x], inside ? 0 : 1) << x << "," << y;
            }
    }
}

// Every aligned piece of a wavelet step equals the whole picture's step there, for
// sizes of every kind modulo 16 (the codec treats sizes with 1..7 left over apart) and
// pieces at every edge, of every shape; planes start beyond 0..255 as after a step.
TEST(RegionCodingTest, WaveletPiecesEqualTheWholePicture) {
    const int sizes[][2] = {{150, 97}, {97, 150}, {40, 23}, {23, 40}, {64, 48}, {17, 9}, {9, 17}, {58, 75}};
    for (const auto& size : sizes) {
        const int w = size[0];
        const int h = size[1];
        auto picture = LabPictures::Pattern(w, h, static_cast<unsigned>(w * h));
        CWaveletCodec session(picture->Pixels(), CodecExecution::SimdPath::Plain, 1);
        CodecRun::RunWavelet(session, 30, {CodecExecution::SimdPath::Plain, 1});  // planes as a later step finds them
        auto whole = LabPictures::Copy(picture->Pixels());
        {
            CWaveletCodec codec(whole->Pixels());
            for (int k = 0; k < 3; ++k)
                std::memcpy(codec.Planes()[k], session.Planes()[k], sizeof(std::int32_t) * w * h);
            CodecRun::RunWavelet(codec, 12);
        }
        for (int x0 : {0, 16, 32}) {
            for (int y0 : {0, 16, 48}) {
                for (const Rect& want :
                     {Rect{x0, y0, 16, 16}, Rect{x0, y0, w, h}, Rect{x0, y0, 32, h}, Rect{x0, y0, w, 16}}) {
                    const Rect r = RegionCoding::Align(want, w, h);
                    if (r.Empty()) continue;
                    auto target = Bitmap::Create(w, h);
                    RegionCoding::Run(LabStep{LabStep::Codec::Wavelet, 12}, target->Pixels(), session.Planes(), r, 2);
                    ASSERT_EQ(
                        LabPictures::FirstDifference(target->Pixels(), whole->Pixels(), r.x, r.y, r.x + r.w, r.y + r.h),
                        "")
                        << w << "x" << h << " piece " << r.x << "," << r.y << " " << r.w << "x" << r.h;
                }
            }
        }
    }
}

}  // namespace
