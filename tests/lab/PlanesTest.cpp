/*
 * Checks four picture helpers against values worked out in the test itself: single planes and
 * their grey pictures, difference maps, the 8 x 8 block grid and metrics of a rectangle. The tests
 * draw on formula pairs or a few chosen colours, then recompute each expected value from the
 * pixels or from a crop made by hand. Most comparisons are exact, so a helper must do the same
 * arithmetic as its reference and not merely come close. Pixel(x, y) counts rows in memory order,
 * bottom row first, while the float maps start with the top row, so the tests on those maps flip
 * the row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "codec/block/ColourConversion.h"
#include "lab/BlockGrid.h"
#include "lab/PlanePicture.h"
#include "lab/RegionMetrics.h"
#include "tests/lab/LabPicture.h"

namespace {

struct Pair {
    std::unique_ptr<Bitmap> a;
    std::unique_ptr<Bitmap> b;
};

Pair MakePair(int w, int h, int seed) {
    Pair p{Bitmap::Create(w, h), Bitmap::Create(w, h)};
    LabPicture::FillPair(*p.a, *p.b, seed);
    return p;
}

// The crop as a test writes it: pixel by pixel.
std::unique_ptr<Bitmap> CropByHand(const PixelBuffer& in, int x0, int y0, int w, int h) {
    // The rectangle must lie inside the picture, as nothing here clips it. y0 is a memory row and
    // the rows keep their order, so block and region coordinates can be passed unchanged.
    std::unique_ptr<Bitmap> out = Bitmap::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) out->Pixels().Pixel(x, y)[k] = in.Pixel(x0 + x, y0 + y)[k];
    return out;
}

// Exact equality also works at the edges: two infinite PSNRs are equal, and an SSIM missing on one
// side only is a failure.
void ExpectSame(const Metrics& m, const Metrics& n) {
    EXPECT_EQ(m.mse, n.mse);
    EXPECT_EQ(m.maxAbsError, n.maxAbsError);
    EXPECT_EQ(m.changedPixels, n.changedPixels);
    EXPECT_EQ(m.psnr, n.psnr);
    EXPECT_EQ(m.psnrY, n.psnrY);
    EXPECT_EQ(m.psnrR, n.psnrR);
    EXPECT_EQ(m.ssimY, n.ssimY);
    EXPECT_EQ(m.ssimRgb, n.ssimRgb);
    EXPECT_EQ(m.msssimY, n.msssimY);
    EXPECT_EQ(m.ssimulacra2, n.ssimulacra2);
}

}  // namespace

TEST(PlanePicture, PlanesAreTheMetricsConversionAndGreyRoundsAndClamps) {
    const std::uint8_t bgr[3] = {10, 200, 250};  // blue, green, red
    // The sum is 74.75 + 117.4 + 1.14 = 193.29, giving a Cr of about 168.45 and a Cb of about
    // 24.56. It is compared exactly, so even the order of the terms can matter.
    const double y = 0.299 * 250 + 0.587 * 200 + 0.114 * 10;
    EXPECT_EQ(PlanePicture::Value(PlanePicture::Plane::Y, bgr), y);
    EXPECT_EQ(PlanePicture::Value(PlanePicture::Plane::R, bgr), 250.0);
    EXPECT_EQ(PlanePicture::Value(PlanePicture::Plane::G, bgr), 200.0);
    EXPECT_EQ(PlanePicture::Value(PlanePicture::Plane::B, bgr), 10.0);
    EXPECT_EQ(PlanePicture::Value(PlanePicture::Plane::Cr, bgr), (250 - y) / 1.402 + 128);
    EXPECT_EQ(PlanePicture::Value(PlanePicture::Plane::Cb, bgr), (10 - y) / 1.772 + 128);
    // The block codec's planes are its conversion's values, the level shift undone.
    const PlaneValues codec = ForwardConvert(10, 200, 250);
    EXPECT_EQ(PlanePicture::Value(PlanePicture::Plane::CodecY, bgr), static_cast<double>(codec.y) + 128.0);
    EXPECT_EQ(PlanePicture::Value(PlanePicture::Plane::CodecCr, bgr), static_cast<double>(codec.cr) + 128.0);
    EXPECT_EQ(PlanePicture::Value(PlanePicture::Plane::CodecCb, bgr), static_cast<double>(codec.cb) + 128.0);
    // Shifted, the block codec's planes fit a byte at their ends: pure green is its
    // lowest Y, then 0; magenta its highest, then 255.
    const std::uint8_t green[3] = {0, 255, 0}, magenta[3] = {255, 0, 255};
    // Without the shift the two ends are about -153 and 102, a span of 255.
    EXPECT_NEAR(PlanePicture::Value(PlanePicture::Plane::CodecY, green) + 153, 0.0, 1e-4);
    EXPECT_NEAR(PlanePicture::Value(PlanePicture::Plane::CodecY, magenta) + 153, 255.0, 1e-4);
    // Grey and white stay where they are in every plane: Cr and Cb at 128.
    const std::uint8_t white[3] = {255, 255, 255};
    // The weights add up to 1, so Y equals blue and red here and both differences vanish, up to
    // rounding in the sum.
    EXPECT_NEAR(PlanePicture::Value(PlanePicture::Plane::Cr, white), 128.0, 1e-9);
    EXPECT_NEAR(PlanePicture::Value(PlanePicture::Plane::Cb, white), 128.0, 1e-9);

    // The extreme colours reach both ends of Cr and Cb, clamped into a byte.
    std::unique_ptr<Bitmap> p = Bitmap::Create(3, 2);
    // In blue, green, red order these are red, cyan, blue, yellow, a near grey and black. The
    // first three fill memory row 0, the others row 1.
    const std::uint8_t colours[6][3] = {{0, 0, 255}, {255, 255, 0}, {255, 0, 0}, {0, 255, 255}, {7, 8, 9}, {0, 0, 0}};
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) p->Pixels().Pixel(i % 3, i / 3)[k] = colours[i][k];
    std::unique_ptr<Bitmap> grey = Bitmap::Create(3, 2);
    for (PlanePicture::Plane plane : {PlanePicture::Plane::R, PlanePicture::Plane::G, PlanePicture::Plane::B,
                                      PlanePicture::Plane::Y, PlanePicture::Plane::Cr, PlanePicture::Plane::Cb,
                                      PlanePicture::Plane::CodecY, PlanePicture::Plane::CodecCb}) {
        PlanePicture::Grey(p->Pixels(), plane, grey->Pixels());
        for (int i = 0; i < 6; ++i) {
            const std::uint8_t* g = grey->Pixels().Pixel(i % 3, i / 3);
            const double v = PlanePicture::Value(plane, colours[i]) + PlanePicture::GreyOffset(plane);
            // Rounding comes before clamping and halves go up: 255.5 becomes 256 and then 255,
            // while 0.5 becomes 1.
            const double want = std::min(255.0, std::max(0.0, std::floor(v + 0.5)));
            EXPECT_EQ(g[0], want) << static_cast<int>(plane) << " " << i;
            EXPECT_TRUE(g[0] == g[1] && g[1] == g[2]);
        }
    }
    // Pure red is the top of Cr (255.5, clamped), cyan its bottom (0.5, rounded up).
    PlanePicture::Grey(p->Pixels(), PlanePicture::Plane::Cr, grey->Pixels());
    EXPECT_EQ(grey->Pixels().Pixel(0, 0)[0], 255);
    EXPECT_EQ(grey->Pixels().Pixel(1, 0)[0], 1);
}

TEST(PlanePicture, DifferenceRunsFromTheTopRow) {
    Pair p = MakePair(13, 9, 3);
    for (PlanePicture::Plane plane : {PlanePicture::Plane::Rgb, PlanePicture::Plane::G, PlanePicture::Plane::Cb}) {
        const std::vector<float> d = PlanePicture::Difference(p.a->Pixels(), p.b->Pixels(), plane);
        ASSERT_EQ(d.size(), 13u * 9u);
        for (int row = 0; row < 9; ++row)
            for (int x = 0; x < 13; ++x) {
                // Map row 0 is memory row 8, the top of the 9 rows.
                const std::uint8_t* a = p.a->Pixels().Pixel(x, 8 - row);
                const std::uint8_t* b = p.b->Pixels().Pixel(x, 8 - row);
                double want = 0;
                if (plane == PlanePicture::Plane::Rgb) {
                    // For Rgb the map holds the largest of the three channel differences, not
                    // their mean.
                    for (int k = 0; k < 3; ++k) want = std::max<double>(want, std::abs(a[k] - b[k]));
                } else {
                    want = std::abs(PlanePicture::Value(plane, a) - PlanePicture::Value(plane, b));
                }
                // The difference is taken in double and narrowed to float once, at the end;
                // subtracting floats could give other last bits.
                EXPECT_EQ(d[static_cast<std::size_t>(row) * 13 + x], static_cast<float>(want));
            }
    }
}

TEST(BlockGrid, EachBlockIsTheMetricsMseOfItsPixels) {
    // 21 x 13: partial blocks on the right and at the top (memory rows 8..12).
    Pair p = MakePair(21, 13, 5);
    const BlockGrid grid = BlockGrid::MeanSquaredError(p.a->Pixels(), p.b->Pixels());
    ASSERT_EQ(grid.Columns(), 3);
    ASSERT_EQ(grid.Rows(), 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            // The last column is 21 - 16 = 5 pixels wide and the upper row 13 - 8 = 5 high, so
            // that corner block averages over its own 25 pixels, not over 64.
            const int w = std::min(8, 21 - 8 * j);
            const int h = std::min(8, 13 - 8 * i);
            const auto a = CropByHand(p.a->Pixels(), 8 * j, 8 * i, w, h);
            const auto b = CropByHand(p.b->Pixels(), 8 * j, 8 * i, w, h);
            EXPECT_EQ(grid.At(j, i), Metrics::Measure(a->Pixels(), b->Pixels(), 1).mse) << j << " " << i;
            // The block's last pixel must map back to the block; for the corner block that is
            // pixel (20, 12), the last of the picture.
            EXPECT_EQ(grid.AtPixel(8 * j + w - 1, 8 * i + h - 1), grid.At(j, i));
        }
    // The pixel values: memory row 12 (the top) is block row 1, the first row shown.
    const std::vector<float> v = grid.PixelValues();
    ASSERT_EQ(v.size(), 21u * 13u);
    EXPECT_EQ(v[0], static_cast<float>(grid.At(0, 1)));
    // The last value shown is memory row 0, column 20, hence block column 2 of block row 0.
    EXPECT_EQ(v[12 * 21 + 20], static_cast<float>(grid.At(2, 0)));
}

TEST(RegionMetrics, EqualsTheMetricsOfTheCroppedPictures) {
    Pair p = MakePair(200, 180, 11);
    MetricChoice choice;
    choice.msssim = true;
    choice.ssimulacra2 = true;
    const struct {
        RegionMetrics::Rect rect;
        // True when both sides reach the 11 pixels of the SSIM window.
        bool ssim;
    } cases[] = {
        {{3, 5, 170, 165}, true},   // large enough for MS-SSIM
        {{17, 40, 11, 11}, true},   // the smallest SSIM window
        {{0, 0, 10, 30}, false},    // too narrow for SSIM
        {{190, 170, 9, 9}, false},  // the top-right corner
    };
    for (const auto& c : cases) {
        const auto a = CropByHand(p.a->Pixels(), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        const auto b = CropByHand(p.b->Pixels(), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        const Metrics want = Metrics::Measure(a->Pixels(), b->Pixels(), 1, choice);
        // Three threads against one for the crop: the results must not depend on the thread count
        // either.
        const Metrics got = RegionMetrics::Measure(p.a->Pixels(), p.b->Pixels(), c.rect, 3, choice);
        ExpectSame(got, want);
        // ExpectSame would also pass if both sides wrongly lacked an SSIM, so its presence is
        // checked on its own.
        EXPECT_EQ(got.ssimY.has_value(), c.ssim);
    }
    // A rectangle reaching past the picture is cut to it; one outside it is refused.
    const RegionMetrics::Rect past{150, 170, 100, 100};
    // From x = 150 there are 200 - 150 = 50 columns left, and from y = 170 there are 180 - 170 =
    // 10 rows.
    const RegionMetrics::Rect clipped = RegionMetrics::Clip(past, 200, 180);
    EXPECT_EQ(clipped.width, 50);
    EXPECT_EQ(clipped.height, 10);
    ExpectSame(RegionMetrics::Measure(p.a->Pixels(), p.b->Pixels(), past),
               RegionMetrics::Measure(p.a->Pixels(), p.b->Pixels(), clipped));
    // Columns run from 0 to 199, so a rectangle starting at 200 shares no pixel with the picture.
    EXPECT_THROW(RegionMetrics::Measure(p.a->Pixels(), p.b->Pixels(), RegionMetrics::Rect{200, 0, 5, 5}),
                 std::invalid_argument);
}
