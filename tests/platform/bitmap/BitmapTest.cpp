#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/bitmap/Bitmap.h"

namespace {

TEST(BitmapTest, CreatesZeroFilledPaddedRows)
{
    for (std::int32_t width = 1; width <= 5; ++width) {
        const auto bitmap = Bitmap::Create(width, 3);
        ASSERT_TRUE(bitmap);
        const PixelBuffer& pixels = bitmap->Pixels();
        EXPECT_EQ(pixels.width, width);
        EXPECT_EQ(pixels.height, 3);
        EXPECT_EQ(pixels.stride % 4, 0u);
        EXPECT_GE(pixels.stride, static_cast<std::size_t>(width) * 3);
        EXPECT_LT(pixels.stride, static_cast<std::size_t>(width) * 3 + 4);
        for (std::size_t i = 0; i < pixels.stride * 3; ++i) {
            ASSERT_EQ(pixels.base[i], 0) << "byte " << i << " of width " << width;
        }
    }
}

TEST(BitmapTest, RefusesSizesItCannotHold)
{
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    EXPECT_FALSE(Bitmap::Create(0, 1));
    EXPECT_FALSE(Bitmap::Create(1, 0));
    EXPECT_FALSE(Bitmap::Create(-1, 5));
    EXPECT_FALSE(Bitmap::Create(5, std::numeric_limits<std::int32_t>::min()));
    // About 2^64 / 4 bytes: the product fits in size_t, but no machine has the memory.
    EXPECT_FALSE(Bitmap::Create(max, max));
}

}  // namespace

// Sanitizer builds: let a failed huge allocation return null, as it does in a normal
// build, instead of stopping the test.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#endif
