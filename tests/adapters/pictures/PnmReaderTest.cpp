/*
 * Feeds the decoder PNM files built in memory and compares the decoded pixels or the refusal text.
 * Bytes joins a text header to raw samples, and Colours flattens the bitmap back into the file's
 * row order, so expected values can stand next to their input. One test covers accepted files, the
 * other covers refusals and the size callback that Decode takes as an optional last argument.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adapters/pictures/PnmReader.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& header, std::vector<std::uint8_t> samples) {
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), samples.begin(), samples.end());
    return file;
}

// Blue, green, red of each pixel, top row first.
std::vector<int> Colours(const PnmReader::Result& r) {
    // A refused decode gives an empty list, so callers that index the result must check its size
    // first. Rows are read from height - 1 down to 0 because the buffer's row 0 is the bottom of
    // the picture.
    std::vector<int> out;
    if (!r.bitmap) return out;
    const PixelBuffer& p = r.bitmap->Pixels();
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) out.push_back(p.Pixel(x, y)[c]);
    return out;
}

// Both kinds, header fields parted by any whitespace and comments, every maxval
// scaled with rounding (16-bit samples high byte first), the file's first row on top.
TEST(PnmReaderTest, ReadsGreyAndColourAtEveryDepth) {
    // The 16-bit rows tell rounding and byte order apart. With maxval 65535, sample 0x0080 gives
    // (128 * 255 + 32767) / 65535 = 0, while 0x0081 gives 1. Sample 0x0102 also gives 1, but read
    // low byte first it would be 513 and give 2.
    const struct {
        std::string header;
        std::vector<std::uint8_t> samples;
        std::vector<int> bgr;
        bool sixteen;
    } cases[] = {
        {"P6\n2 1\n255\n", {1, 2, 3, 250, 251, 252}, {3, 2, 1, 252, 251, 250}, false},
        {"P5 1 2 255 ", {7, 200}, {7, 7, 7, 200, 200, 200}, false},
        {"P6#c\n# more\n1\t#x\n1\r\n#y\n255\r", {10, 20, 30}, {30, 20, 10}, false},
        {"P5\n3 1\n1\n", {0, 1, 1}, {0, 0, 0, 255, 255, 255, 255, 255, 255}, false},
        // 15 maxval: 7 -> (7 * 255 + 7) / 15 = 119.
        {"P5\n2 1\n15\n", {7, 15}, {119, 119, 119, 255, 255, 255}, false},
        {"P5\n1 1\n256\n", {0, 128}, {128, 128, 128}, true},
        {"P6\n1 1\n65535\n", {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x80}, {0, 128, 255}, true},
        {"P5\n3 1\n65535\n", {0x00, 0x80, 0x00, 0x81, 0x01, 0x02}, {0, 0, 0, 1, 1, 1, 1, 1, 1}, true},
        // A 10-bit file.
        {"P5\n1 1\n1023\n", {0x02, 0x00}, {128, 128, 128}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const std::vector<std::uint8_t> file = Bytes(c.header, c.samples);
        const PnmReader::Result r = PnmReader::Decode(file.data(), file.size());
        ASSERT_TRUE(r.bitmap) << r.status.Message();
        EXPECT_EQ(Colours(r), c.bgr);
        EXPECT_EQ(r.sixteenBit, c.sixteen);
    }
    // Every 16-bit value, as the PNG reader rounds it.
    std::vector<std::uint8_t> samples;
    // The high byte goes in first, and the narrowing cast of v keeps its low byte. The 65536
    // samples fill the 256 x 256 picture exactly, in rising order.
    for (int v = 0; v < 65536; ++v) samples.insert(samples.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    const std::vector<std::uint8_t> file = Bytes("P5 256 256 65535\n", samples);
    const std::vector<int> grey = Colours(PnmReader::Decode(file.data(), file.size()));
    // This must stop the test on a mismatch, since the loop below indexes the list. Grey sample v
    // fills three equal entries, so its first one is at v * 3.
    ASSERT_EQ(grey.size(), 65536u * 3);
    for (int v = 0; v < 65536; ++v) ASSERT_EQ(grey[static_cast<std::size_t>(v) * 3], (v * 255 + 32767) / 65535) << v;
}

// Every field is checked: each bad header, a short raster and a sample above maxval
// fail with a reason; a few bytes declaring a huge picture are refused before the
// caller is asked or anything is allocated.
TEST(PnmReaderTest, RefusesBadFiles) {
    // The samples field is a number of bytes, not of pixels. The two truncated rasters are one
    // byte short: 2 x 2 colour needs 12 and gets 11, and 2 x 2 grey at maxval 300 needs two bytes
    // a sample, so 8, and gets 7.
    const struct {
        std::string header;
        std::size_t samples;
        std::string reason;
    } cases[] = {
        {"P3\n1 1\n255\n", 3, "not a PPM or PGM file"},
        {"P6", 0, "not a PPM or PGM file"},
        {"P61 1 255\n", 3, "not a PPM or PGM file"},
        {"P6\n", 0, "truncated header"},
        {"P6\n1 1", 0, "truncated header"},
        {"P6\n1 1\n255", 0, "truncated header"},
        {"P6\nx 1\n255\n", 3, "bad width in the PPM header"},
        {"P6\n1 -1\n255\n", 3, "bad height in the PPM header"},
        {"P6\n1 1\n255x", 3, "bad maxval in the PPM header"},
        {"P6\n0 1\n255\n", 3, "empty picture"},
        {"P6\n1 1\n0\n", 3, "maxval out of range in the PPM header"},
        {"P6\n1 1\n65536\n", 6, "maxval out of range in the PPM header"},
        {"P6\n99999999999999999999 1\n255\n", 3, "width out of range in the PPM header"},
        {"P6\n2000000 1\n255\n", 3, "picture too large"},
        {"P6\n1000000 1000\n255\n", 3, "picture too large"},
        {"P6\n2 2\n255\n", 11, "truncated pixel data"},
        {"P5\n2 2\n300\n", 7, "truncated pixel data"},
        {"P6\n" + std::string(5000, '#') + "\n1 1\n255\n", 3, "PPM header too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.substr(0, 40));
        bool asked = false;
        const std::vector<std::uint8_t> file = Bytes(c.header, std::vector<std::uint8_t>(c.samples, 9));
        // The callback agrees to any size, so a refusal here comes from the reader's own checks.
        const PnmReader::Result r = PnmReader::Decode(file.data(), file.size(), [&](std::int32_t, std::int32_t) {
            asked = true;
            return true;
        });
        EXPECT_FALSE(r.bitmap);
        EXPECT_EQ(r.status.Message(), c.reason);
        EXPECT_FALSE(asked);
    }
    // The limit is inclusive: 100 passes at maxval 100 and 101 is the first value refused. The
    // next file stays within it, so its failure comes from the callback returning false.
    const std::vector<std::uint8_t> above = Bytes("P5\n2 1\n100\n", {100, 101});
    EXPECT_EQ(PnmReader::Decode(above.data(), above.size()).status.Message(), "sample above maxval");
    const std::vector<std::uint8_t> fine = Bytes("P5\n2 1\n100\n", {100, 0});
    EXPECT_EQ(PnmReader::Decode(fine.data(), fine.size(), [](std::int32_t, std::int32_t) { return false; })
                  .status.Message(),
              "picture too large for memory");
}

}  // namespace
