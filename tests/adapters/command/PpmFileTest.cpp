/*
 * Pins down the binary PPM format from both sides: the exact bytes Encode makes, and what Decode
 * accepts, scales or refuses. Buffers hold rows bottom first in BGR while the file is top first in
 * RGB, so the round trip covers both reversals. Decode fills memory whose size the caller has
 * already chosen, which is why a header naming another size is an error.
 */
#include "adapters/command/PpmFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Bitmap.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

TEST(PpmFileTest, WritesTopRowFirstInRgbAndReadsItBack) {
    Bitmap picture(2, 2);
    // Memory row 0 is the bottom row; BGR order.
    const std::uint8_t bottom[6] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t top[6] = {7, 8, 9, 10, 11, 12};
    std::copy(bottom, bottom + 6, picture.Pixels().Pixel(0, 0));
    std::copy(top, top + 6, picture.Pixels().Pixel(0, 1));
    const std::vector<std::uint8_t> file = PpmFile::Encode(picture.Pixels());
    // The top row's first pixel, 7, 8, 9 in memory, comes right after the header as 09 08 07; the
    // bottom row's 1, 2, 3 follows 6 bytes later as 03 02 01.
    const std::vector<std::uint8_t> expected = Bytes(std::string("P6\n2 2\n255\n") + "\x09\x08\x07\x0c\x0b\x0a\x03\x02\x01\x06\x05\x04");
    EXPECT_EQ(file, expected);
    Bitmap back(2, 2);
    ASSERT_TRUE(PpmFile::Decode(file.data(), file.size(), back.Pixels()).Ok());
    // Whole strides are compared, so any padding after a row's 6 pixel bytes has to match too.
    EXPECT_EQ(0, std::memcmp(back.Pixels().base, picture.Pixels().base, picture.Pixels().stride * 2));
}

TEST(PpmFileTest, ReadsCommentsAndWiderSamples) {
    // 16-bit samples, big-endian, scaled to the nearest 8-bit level.
    std::string text = "P6 # made by hand\n1\t1 # one pixel\n65535\n";
    // The explicit length of 6 keeps the two zero bytes of the blue sample, where a plain C string
    // would end.
    text += std::string("\xff\xff\x80\x80\x00\x00", 6);
    Bitmap pixel(1, 1);
    ASSERT_TRUE(PpmFile::Decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), pixel.Pixels()).Ok());
    EXPECT_EQ(pixel.Pixels().base[2], 255);  // red
    EXPECT_EQ(pixel.Pixels().base[1], 128);  // 0x8080 of 0xffff is 128 of 255 exactly
    EXPECT_EQ(pixel.Pixels().base[0], 0);
    // A small largest value: 3 of 7 is 109.3 of 255.
    text = std::string("P6\n1 1\n7\n\x07\x03\x00", 12);
    ASSERT_TRUE(PpmFile::Decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), pixel.Pixels()).Ok());
    EXPECT_EQ(pixel.Pixels().base[2], 255);
    EXPECT_EQ(pixel.Pixels().base[1], 109);
}

TEST(PpmFileTest, RefusesEveryBadField) {
    struct Case {
        std::string file;
        const char* reason;
    };
    // A 2 x 2 picture needs 12 bytes of 8-bit samples or 24 of 16-bit ones, so 11 and 23 are each
    // one short. 2147483648 is one more than a signed 32-bit integer holds. With 100 as the
    // largest value, the final byte 'e' is 101.
    const Case cases[] = {
        {"", "not a PPM file"},
        {"P5\n2 2\n255\n", "not a PPM file"},
        {"P3\n2 2\n255\n", "not a PPM file"},
        {"P6", "bad PPM width"},
        {"P62 2 255 ", "bad PPM width"},
        {"P6\n-2 2\n255\n", "bad PPM width"},
        {"P6\n0 2\n255\n", "bad PPM width"},
        {"P6\n2147483648 2\n255\n", "bad PPM width"},
        {"P6\n99999999999999999999 2\n255\n", "bad PPM width"},
        {"P6\n2\n", "bad PPM height"},
        {"P6\n2 x\n255\n", "bad PPM height"},
        {"P6\n2 2\n0\n", "bad PPM largest sample value"},
        {"P6\n2 2\n65536\n", "bad PPM largest sample value"},
        {"P6\n2 2\n255", "truncated PPM header"},
        {"P6\n2 2\n255x", "truncated PPM header"},
        {"P6\n3 2\n255\n", "PPM picture is 3 x 2, not 2 x 2"},
        {"P6\n2 2\n255\n" + std::string(11, '\0'), "truncated PPM pixel data"},
        {"P6\n2 2\n65535\n" + std::string(23, '\0'), "truncated PPM pixel data"},
        {"P6\n2 2\n100\n" + std::string(11, '\0') + "e", "PPM sample above its largest value"},
        {"P6 # comment to the end\n", "bad PPM width"},
    };
    Bitmap out(2, 2);
    for (const Case& c : cases) {
        const Status status = PpmFile::Decode(reinterpret_cast<const std::uint8_t*>(c.file.data()), c.file.size(), out.Pixels());
        ASSERT_FALSE(status.Ok()) << c.file;
        // Messages are compared whole here, so rewording one in the decoder breaks this table.
        EXPECT_EQ(status.Message(), c.reason) << c.file;
    }
    // Bytes after the picture are another picture's, and ignored.
    const std::string two = "P6\n2 2\n255\n" + std::string(12, '\x10') + "P6\n1 1\n255\nabc";
    EXPECT_TRUE(PpmFile::Decode(reinterpret_cast<const std::uint8_t*>(two.data()), two.size(), out.Pixels()).Ok());
}

}  // namespace
