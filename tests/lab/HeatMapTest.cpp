#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Bitmap.h"
#include "lab/HeatMap.h"

namespace {

// The colours at the stops, halfway between two, past the last, below the first and
// for a value that is not a number; the scale's key in --help depends on them.
TEST(HeatMapTest, ColoursRunThroughTheStops) {
    struct Case {
        double value;
        std::uint8_t b, g, r;
    } cases[] = {{-1.0, 0, 0, 0},        {0.0, 0, 0, 0},      {0.5, 255, 0, 0},   {0.75, 128, 100, 0},
                 {1.0, 0, 200, 0},       {2.0, 0, 255, 255},  {4.0, 0, 0, 255},   {8.0, 255, 255, 255},
                 {1e9, 255, 255, 255},   {std::nan(""), 255, 255, 255}};
    for (const Case& c : cases) {
        std::uint8_t bgr[3];
        HeatMap::Colour(c.value, HeatMap::kButteraugli, bgr);
        EXPECT_EQ(bgr[0], c.b) << c.value;
        EXPECT_EQ(bgr[1], c.g) << c.value;
        EXPECT_EQ(bgr[2], c.r) << c.value;
    }
}

// Row 0 of a map is the picture's top row, which a PixelBuffer keeps last in memory.
TEST(HeatMapTest, TheMapsFirstRowIsThePicturesTop) {
    Bitmap picture(3, 2);
    const std::vector<float> values = {8, 8, 8, 0, 0, 0};
    HeatMap::Draw(values, HeatMap::kButteraugli, picture.Pixels());
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(picture.Pixels().Pixel(x, 1)[0], 255);  // top: white
        EXPECT_EQ(picture.Pixels().Pixel(x, 0)[0], 0);    // bottom: black
    }
}

}  // namespace
