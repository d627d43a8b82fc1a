#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "core/Bitmap.h"
#include "core/LargeBuffers.h"

namespace {

TEST(BitmapTest, CreatesZeroFilledPaddedRows) {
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

TEST(BitmapTest, RefusesSizesItCannotHold) {
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    EXPECT_FALSE(Bitmap::Create(0, 1));
    EXPECT_FALSE(Bitmap::Create(1, 0));
    EXPECT_FALSE(Bitmap::Create(-1, 5));
    EXPECT_FALSE(Bitmap::Create(5, std::numeric_limits<std::int32_t>::min()));
    // About 2^64 / 4 bytes: the product fits in size_t, but no machine has the memory.
    EXPECT_FALSE(Bitmap::Create(max, max));
}


std::size_t g_hooked = 0;
void Hooked(void*, std::size_t bytes) { g_hooked += bytes; }

// Every picture's memory is a large buffer (the program's huge-page hook sees it),
// whichever way the picture is made; a copy has the source's pixels in its own
// stride; a picture too large to hold throws from the constructor.
TEST(BitmapTest, PicturesComeFromTheLargeBuffersAndCopyTheirSource) {
    LargeBuffers::SetLargeBufferHook(&Hooked);
    g_hooked = 0;
    const auto made = Bitmap::Create(5, 3);
    Bitmap constructed(7, 2);
    LargeBuffers::SetLargeBufferHook(nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(g_hooked, made->Pixels().stride * 3 + constructed.Pixels().stride * 2);

    std::vector<std::uint8_t> source(5 * 3 * 3 + 7);  // rows of 15 bytes, packed: another stride
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const PixelBuffer packed{source.data(), 5, 3, 15};
    const Bitmap copy(packed);
    ASSERT_EQ(copy.Pixels().stride, 16u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(copy.Pixels().Pixel(x, y)[k], packed.Pixel(x, y)[k]);

    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    EXPECT_THROW(Bitmap(max, max), std::bad_alloc);
    const Bitmap empty(0, 0);
    EXPECT_EQ(empty.Pixels().base, nullptr);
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
