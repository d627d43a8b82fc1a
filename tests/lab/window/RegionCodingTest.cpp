#include <gtest/gtest.h>

#include "lab/window/RegionCoding.h"

namespace {

using RegionCoding::Rect;

TEST(RegionCodingTest, AlignGrowsToUnitsAndClipsToThePicture) {
    struct Case {
        Rect in;
        Rect out;
    };
    const Case cases[] = {
        {{10, 5, 30, 20}, {0, 0, 48, 32}},      // grows outward on every side
        {{16, 16, 16, 16}, {16, 16, 16, 16}},   // already aligned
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
    for (const Rect& inner : {Rect{16, 16, 16, 16}, Rect{0, 0, 64, 48}, Rect{0, 32, 80, 32}, Rect{}, Rect{48, 0, 16, 48}}) {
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

}  // namespace
