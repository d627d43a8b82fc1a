/*
 * Checks the BMP reader against files described field by field, comparing either the decoded
 * pixels or the exact error message. Tables of cases feed two loops: one compares pictures through
 * ExpectPicture and PixelAt, the other compares refusal messages. Further tests probe the size
 * limits, the memory the process may have and the caller's say in it. The fixture at the end
 * writes files to a temporary directory, where whole loads, in-memory decodes and deferred rows
 * must agree. Deferred rows are complete only after Finish, so the tests call it before they
 * compare pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "codec/PictureMemory.h"
#include "platform/bitmap/BmpReader.h"
#include "tests/platform/bitmap/BmpBytes.h"
#include "tests/support/StatusAssert.h"

namespace {

// An expected picture: top row first, each pixel 0xRRGGBB.
using Rows = std::vector<std::vector<std::uint32_t>>;

// Takes ints so that character literals, hex values and decimals can share one list without
// narrowing errors; only the low 8 bits of a value are kept.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// Bridges the two orders in play: expected rows run from the top, memory rows from the bottom. In
// a picture of 3 rows, yFromTop 0 is memory row 2. The stored bytes are blue, green, red, so bytes
// 1, 2, 3 come back as 0x030201.
std::uint32_t PixelAt(const PixelBuffer& pixels, std::int32_t x, std::int32_t yFromTop)
{
    const std::uint8_t* p = pixels.Pixel(x, pixels.height - 1 - yFromTop);
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// Needs at least one row, since the width is taken from rows[0], and rows of equal length. A
// failed ASSERT leaves only this helper, not the calling test, so a loop over cases goes on to the
// next one.
void ExpectPicture(const BmpReader::Result& result, const Rows& rows)
{
    ASSERT_TRUE(result.bitmap) << result.status.Message();
    const PixelBuffer& pixels = result.bitmap->Pixels();
    ASSERT_EQ(pixels.height, static_cast<std::int32_t>(rows.size()));
    ASSERT_EQ(pixels.width, static_cast<std::int32_t>(rows[0].size()));
    ASSERT_EQ(pixels.stride, PixelBuffer::StrideFor(pixels.width));
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        for (std::int32_t x = 0; x < pixels.width; ++x) {
            EXPECT_EQ(PixelAt(pixels, x, y), rows[y][x]) << "at x " << x << ", row " << y << " from the top";
        }
        // Row padding is always zero, whatever the file held.
        const std::uint8_t* row = pixels.base + static_cast<std::size_t>(y) * pixels.stride;
        // A width of 3 has 9 pixel bytes in a stride of 12, so bytes 9 to 11 are checked here.
        for (std::size_t i = static_cast<std::size_t>(pixels.width) * 3; i < pixels.stride; ++i) {
            EXPECT_EQ(row[i], 0) << "padding byte " << i << " of memory row " << y;
        }
    }
}

// Describes an 8-bit run-length file with a four-colour palette. The stream is stored as given,
// with no end marker added, so callers write their own 0, 1 or leave it out to test a stream that
// stops early.
BmpBytes Rle8(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> stream)
{
    BmpBytes file;
    file.width = width;
    file.height = height;
    file.bitCount = 8;
    file.compression = 1;
    file.palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    file.colorsUsed = 4;
    file.pixels = std::move(stream);
    return file;
}

// One file that must load: the name labels failures, and expected lists the colours top row first,
// whichever way the file stores its rows.
struct DecodeCase {
    const char* name;
    BmpBytes file;
    Rows expected;
};

// Fields not named in a case keep the BmpBytes defaults, so a case shows just what sets it apart;
// those without a height expect a single row. Pixel bytes include the row padding to 4 bytes,
// except where its absence is the point.
std::vector<DecodeCase> DecodeCases()
{
    std::vector<DecodeCase> cases;
    // 0xFFFF: the unused top bit is ignored. 16 of 31 is 16 * 255 / 31 = 131.6 -> 132.
    cases.push_back({"16-bit default masks are 5-5-5, scaled exactly",
                     {.width = 3, .bitCount = 16, .pixels = Bytes({0xFF, 0xFF, 0x10, 0x42, 0x1F, 0x00, 0, 0})},
                     {{0xFFFFFF, 0x848484, 0x0000FF}}});
    // Green 32 of 63 is 32 * 255 / 63 = 129.5 -> 130.
    cases.push_back({"16-bit 5-6-5 bit fields",
                     {.width = 3,
                      .bitCount = 16,
                      .compression = 3,
                      .masks = {0xF800, 0x07E0, 0x001F},
                      .pixels = Bytes({0xFF, 0xFF, 0x00, 0x04, 0x00, 0xF8, 0, 0})},
                     {{0xFFFFFF, 0x008200, 0xFF0000}}});
    // Red 512 of 1023 is 127.6 -> 128; the two top bits (alpha here) are ignored.
    cases.push_back({"32-bit 10-10-10 masks inside a V5 header",
                     {.width = 2,
                      .bitCount = 32,
                      .compression = 3,
                      .headerSize = 124,
                      .masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                      .pixels = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xE0})},
                     {{0xFFFFFF, 0x800000}}});
    // The red mask covers the lowest byte, so the file holds red, green, blue, alpha: 1, 2, 3, 4
    // becomes 0x010203. That is the reverse of the default layout in the next case, so a reader
    // that ignored the masks would fail here. The alpha bytes 4 and 8 are dropped.
    cases.push_back({"32-bit alpha bit fields after a 40-byte header",
                     {.width = 2,
                      .bitCount = 32,
                      .compression = 6,
                      .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
                      .pixels = Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
                     {{0x010203, 0x050607}}});
    // Without masks the bytes are blue, green, red and one spare, so 1, 2, 3, 200 becomes 0x030201
    // and the 200 leaves no trace.
    cases.push_back({"32-bit default layout ignores the fourth byte",
                     {.width = 1, .bitCount = 32, .pixels = Bytes({1, 2, 3, 200})},
                     {{0x030201}}});
    // Index 7 lies past the two entries and must give black, not whatever bytes follow the
    // palette. The pixels start right after those two entries, not after room for 256.
    cases.push_back(
        {"short palette: pixels follow its two entries, later indices are black",
         {.width = 4, .bitCount = 8, .palette = {0xFF0000, 0x00FF00}, .colorsUsed = 2, .pixels = Bytes({0, 1, 7, 1})},
         {{0xFF0000, 0x00FF00, 0x000000, 0x00FF00}}});
    // The 12-byte header has no colour count, so the reader must work out the three entries from
    // the space before the pixels. Index 3 is the first one past them and gives black.
    cases.push_back({"OS/2 1.x palette of 3-byte entries sized by the room before the pixels",
                     {.width = 4,
                      .bitCount = 8,
                      .headerSize = 12,
                      .palette = {0x112233, 0x445566, 0x778899},
                      .pixels = Bytes({2, 0, 1, 3})},
                     {{0x778899, 0x112233, 0x445566, 0x000000}}});
    // The padding bits are ignored.
    const std::uint32_t W = 0xFFFFFF;
    // The highest bit is the leftmost pixel: 0xB0 is 1011 0000 and gives the first eight pixels,
    // and the top two bits of 0x40, 01, give the last two. The two 0xFF bytes only pad the row and
    // would show as white if they were read as pixels.
    cases.push_back(
        {"1-bit row crossing a byte",
         {.width = 10, .bitCount = 1, .palette = {0x000000, 0xFFFFFF}, .pixels = Bytes({0xB0, 0x40, 0xFF, 0xFF})},
         {{W, 0, W, W, 0, 0, 0, 0, 0, W}}});
    // 0x1B is 00 01 10 11 in binary, which gives indices 0, 1, 2, 3; the fifth pixel is the top
    // pair of 0xC0, index 3.
    cases.push_back({"2-bit",
                     {.width = 5,
                      .bitCount = 2,
                      .palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000},
                      .pixels = Bytes({0x1B, 0xC0, 0, 0})},
                     {{0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFF0000}}});
    // The high nibble comes first, so 0x12 0x3F gives 1, 2, 3. The last nibble, F, is padding and
    // has no palette entry.
    cases.push_back({"4-bit odd width",
                     {.width = 3,
                      .bitCount = 4,
                      .palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000},
                      .pixels = Bytes({0x12, 0x3F, 0, 0})},
                     {{0x0000FF, 0x00FF00, 0xFF0000}}});
    // The padding bytes of 9 must not survive.
    cases.push_back({"top-down 24-bit",
                     {.width = 1, .height = -2, .pixels = Bytes({1, 2, 3, 9, 4, 5, 6, 9})},
                     {{0x030201}, {0x060504}}});
    // The first file row, 1, 2 and two padding bytes, is the top of the picture. This covers the
    // row flip on the path that converts through a palette, where the case above covers 24-bit
    // rows.
    cases.push_back({"top-down 8-bit",
                     {.width = 2,
                      .height = -2,
                      .bitCount = 8,
                      .palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000},
                      .pixels = Bytes({1, 2, 0, 0, 3, 0, 0, 0})},
                     {{0x0000FF, 0x00FF00}, {0xFF0000, 0x000000}}});
    // Seven bytes stand where two padded rows would take eight. The missing byte is only padding,
    // so the file still loads. Its last row is the top one, as the height is positive.
    cases.push_back({"24-bit whose last row lacks its padding",
                     {.width = 1, .height = 2, .pixels = Bytes({1, 2, 3, 0, 4, 5, 6})},
                     {{0x060504}, {0x030201}}});
    // RLE8 palette: 0 black, 1 blue, 2 green, 3 red. Rows are listed top first, the
    // stream runs bottom-up.
    cases.push_back({"RLE8 run cut at the right edge, end of line, delta, cut literal run",
                     Rle8(4, 3,
                          Bytes({6, 1,              // 6 blue pixels into a row of 4
                                 0, 0,              // end of line: row 1 stays black
                                 0, 2, 1, 1,        // delta to x 1 of row 2
                                 2, 2,              // two green
                                 0, 3, 3, 3, 3, 0,  // 3 literal reds, only one fits; padded
                                 0, 1})),
                     {{0x000000, 0x00FF00, 0x00FF00, 0xFF0000},
                      {0x000000, 0x000000, 0x000000, 0x000000},
                      {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}}});
    // The run fills the bottom row with red, then the delta moves up 9 rows in a picture of 2. The
    // three runs after it must draw nothing, neither in the top row nor outside the memory.
    cases.push_back({"RLE8 delta past the top ends the picture",
                     Rle8(2, 2, Bytes({2, 3, 0, 2, 0, 9, 2, 1, 2, 1, 2, 1})),
                     {{0x000000, 0x000000}, {0xFF0000, 0xFF0000}}});
    // The delta moves to x 200 in a row of 2, so the blue run after it is dropped. The end of line
    // brings x back to 0, and the one green pixel lands at the left of the top row.
    cases.push_back({"RLE8 delta past the right edge drops pixels until the end of line",
                     Rle8(2, 2, Bytes({0, 2, 200, 0, 2, 1, 0, 0, 1, 2, 0, 1})),
                     {{0x00FF00, 0x000000}, {0x000000, 0x000000}}});
    // The stream stops at a lone count of 1, after the bottom row is complete. What was drawn
    // stays and the load still succeeds.
    cases.push_back({"RLE8 stream ending early leaves the rest black",
                     Rle8(2, 2, Bytes({2, 1, 0, 0, 1})),
                     {{0x000000, 0x000000}, {0x0000FF, 0x0000FF}}});
    // The count promises two pixels but no index follows. The reader must not look for one past
    // the end, and leaves the row black.
    cases.push_back({"RLE8 run with nothing after the count", Rle8(2, 1, Bytes({2})), {{0x000000, 0x000000}}});
    {
        // In the first row three pixels leave room for two of the three literal ones. The reader
        // must still step over both literal bytes, or the end of line after them would be misread.
        // The second literal has five indices in 3 bytes, and 0xFF pads it to an even length.
        BmpBytes f = Rle8(5, 2,
                          Bytes({3, 0x12,                       // 1 2 1
                                 0, 3, 0x31, 0x20,              // literal 3 1 2: only 3 1 fit
                                 0, 0,                          // end of line
                                 0, 5, 0x12, 0x31, 0x20, 0xFF,  // literal 1 2 3 1 2, padded
                                 0, 1}));
        // Rle8 supplies the palette and the raw stream; these two fields turn the file into its
        // 4-bit form.
        f.bitCount = 4;
        f.compression = 2;
        cases.push_back(
            {"RLE4 runs alternate nibbles, literals cut and padded",
             f,
             {{0x0000FF, 0x00FF00, 0xFF0000, 0x0000FF, 0x00FF00}, {0x0000FF, 0x00FF00, 0x0000FF, 0xFF0000, 0x0000FF}}});
    }
    return cases;
}

// Goes through memory only; files on disk are covered by the fixture tests further down.
TEST(BmpReaderTest, DecodesEachKindOfPixelData)
{
    for (const DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = c.file.Build();
        ExpectPicture(BmpReader::Decode(bytes.data(), bytes.size()), c.expected);
    }
}

// One input that must not load. The reason is compared with the whole message, so a file refused
// on other grounds also counts as a failure.
struct RefuseCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
};

// Takes the characters alone, without a terminating zero.
std::vector<std::uint8_t> Text(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// Bytes that must be refused, roughly in the order signature, header, depth, compression, size,
// pixel data, palette and masks. Where a file breaks more than one rule, the expected message also
// pins which check comes first.
std::vector<RefuseCase> RefuseCases()
{
    std::vector<RefuseCase> cases;
    // Starts from a 2 x 2 picture with its 16 pixel bytes complete: 6 bytes a row, padded to 8,
    // times two rows. The change applied to it is then the cause of the refusal.
    auto with = [](auto change) {
        BmpBytes f;
        f.width = 2;
        f.height = 2;
        f.pixels.assign(16, 0);
        change(f);
        return f.Build();
    };
    cases.push_back({"empty", {}, "not a BMP file"});
    cases.push_back({"one byte", Text("B"), "not a BMP file"});
    cases.push_back(
        {"PNG signature", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}), "not a BMP file"});
    cases.push_back({"text", Text("hello, this is not a picture\n"), "not a BMP file"});
    // These 14 bytes are a whole file header with the right signature, so the file counts as a BMP
    // and fails only because no info header follows.
    cases.push_back({"file header only", Bytes({'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}), "bad header"});
    {
        // The file header takes 14 bytes and the info header 40. Cutting at 40 leaves 26 bytes of
        // the info header, enough to hold its size field but not the rest.
        std::vector<std::uint8_t> cut = with([](BmpBytes&) {});
        cut.resize(40);
        cases.push_back({"cut inside the info header", cut, "bad header"});
    }
    cases.push_back({"header size 41", with([](BmpBytes& f) { f.headerSize = 41; }), "bad header"});
    cases.push_back({"two planes", with([](BmpBytes& f) { f.planes = 2; }), "bad header"});
    // The headers end at byte 54, so an offset of 30 would have header fields read as pixels.
    cases.push_back({"pixel offset inside the header", with([](BmpBytes& f) { f.pixelOffset = 30; }), "bad header"});
    // Compression 1 goes with 8 bits per pixel only; the 4-bit run-length form is compression 2.
    cases.push_back({"RLE8 at 4 bits", with([](BmpBytes& f) {
                         f.bitCount = 4;
                         f.compression = 1;
                     }),
                     "bad header"});
    // The masks themselves are well formed; it is the depth that does not go with bit fields.
    cases.push_back({"bit fields at 24 bits", with([](BmpBytes& f) {
                         f.compression = 3;
                         f.masks = {0xFF0000, 0xFF00, 0xFF};
                     }),
                     "bad header"});
    // The stream would be valid for a bottom-up picture, so the negative height alone causes the
    // refusal.
    cases.push_back({"top-down RLE8", Rle8(2, -2, Bytes({0, 1})).Build(), "bad header"});
    cases.push_back({"7 bits per pixel", with([](BmpBytes& f) { f.bitCount = 7; }), "unsupported bit depth"});
    cases.push_back({"64 bits per pixel", with([](BmpBytes& f) { f.bitCount = 64; }), "unsupported bit depth"});
    cases.push_back({"0 bits per pixel", with([](BmpBytes& f) { f.bitCount = 0; }), "unsupported bit depth"});
    cases.push_back({"embedded JPEG", with([](BmpBytes& f) { f.compression = 4; }), "unsupported compression"});
    cases.push_back({"embedded PNG", with([](BmpBytes& f) { f.compression = 5; }), "unsupported compression"});
    cases.push_back({"compression 7", with([](BmpBytes& f) { f.compression = 7; }), "unsupported compression"});
    // Compression 3 means bit fields after the other headers, but Huffman coding after the 64-byte
    // OS/2 one. The message shows that the reader takes the header size into account before it
    // judges the value.
    cases.push_back({"OS/2 Huffman", with([](BmpBytes& f) {
                         f.headerSize = 64;
                         f.bitCount = 1;
                         f.compression = 3;
                     }),
                     "unsupported compression"});
    cases.push_back({"zero width", with([](BmpBytes& f) { f.width = 0; }), "bad picture size"});
    cases.push_back({"negative width", with([](BmpBytes& f) { f.width = -2; }), "bad picture size"});
    cases.push_back({"zero height", with([](BmpBytes& f) { f.height = 0; }), "bad picture size"});
    // Top-down with 2^31 rows: the one height whose negation does not fit 32 bits.
    cases.push_back({"height INT32_MIN", with([](BmpBytes& f) { f.height = std::numeric_limits<std::int32_t>::min(); }),
                     "picture too large"});
    // One pixel past the widest side allowed; AcceptsTheSizeLimits loads a width of exactly 2^20,
    // so the two tests fix the limit from both sides.
    cases.push_back({"width past 2^20", with([](BmpBytes& f) {
                         f.width = (1 << 20) + 1;
                         f.height = 1;
                     }),
                     "picture too large"});
    cases.push_back(
        {"largest dimensions", with([](BmpBytes& f) { f.width = f.height = 0x7FFFFFFF; }), "picture too large"});
    // RLE data has no size to check against the file, so only the memory limit applies:
    // 40000 x 40000 x 3 bytes is past 2 GiB.
    cases.push_back({"RLE8 of 4.8 GB", Rle8(40000, 40000, Bytes({0, 1})).Build(), "picture too large"});
    // A row takes 150000 bytes, so the picture would need 7.5 GB, past the memory limit as well.
    // The expected message shows that uncompressed data is first held against the length of the
    // file.
    cases.push_back({"50000 x 50000 x 24 in a few bytes", with([](BmpBytes& f) { f.width = f.height = 50000; }),
                     "truncated pixel data"});
    // Eight bytes are one of the two rows. Unlike a missing last padding, this lacks real pixels.
    cases.push_back(
        {"24-bit missing its last row", with([](BmpBytes& f) { f.pixels.resize(8); }), "truncated pixel data"});
    cases.push_back({"pixel offset past the end", with([](BmpBytes& f) {
                         f.pixelOffset = 5000;
                         f.pixels.clear();
                     }),
                     "truncated pixel data"});
    // An empty stream is refused, while one that holds even a single byte loads, as the run with
    // nothing after its count does in DecodeCases.
    cases.push_back({"RLE8 with no data", Rle8(2, 2, {}).Build(), "truncated pixel data"});
    // The file has two entries but declares 1000. Declaring fewer colours than the depth allows is
    // fine, declaring more than the file has room for is not.
    cases.push_back({"declared palette larger than its room", with([](BmpBytes& f) {
                         f.bitCount = 8;
                         f.palette = {0, 0};
                         f.colorsUsed = 1000;
                     }),
                     "bad palette"});
    cases.push_back({"palette-based without a palette", with([](BmpBytes& f) { f.bitCount = 8; }), "bad palette"});
    // 0x0005 is binary 101: the clear bit in the middle means the channel is not one run of bits
    // and cannot be scaled as one number.
    cases.push_back({"mask with a gap", with([](BmpBytes& f) {
                         f.bitCount = 16;
                         f.compression = 3;
                         f.masks = {0x7C00, 0x03E0, 0x0005};
                     }),
                     "bad bit fields"});
    // 0x1F0000 covers bits 16 to 20, which a 16-bit pixel does not have. The mask has no gap, so
    // only its position is wrong.
    cases.push_back({"16-bit mask past bit 15", with([](BmpBytes& f) {
                         f.bitCount = 16;
                         f.compression = 3;
                         f.masks = {0x1F0000, 0x03E0, 0x001F};
                     }),
                     "bad bit fields"});
    return cases;
}

// No picture may come with a refusal, so both the missing bitmap and the message are checked.
TEST(BmpReaderTest, RefusesBadFilesWithAReason)
{
    for (const RefuseCase& c : RefuseCases()) {
        SCOPED_TRACE(c.name);
        const BmpReader::Result result = BmpReader::Decode(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(result.bitmap);
        EXPECT_EQ(result.status.Message(), c.reason);
    }
}

// The second call claims 100 bytes behind a null pointer, so the size alone cannot be what
// protects the read.
TEST(BmpReaderTest, NullInputIsNotABmp)
{
    EXPECT_EQ(BmpReader::Decode(nullptr, 0).status.Message(), "not a BMP file");
    EXPECT_EQ(BmpReader::Decode(nullptr, 100).status.Message(), "not a BMP file");
}

TEST(BmpReaderTest, AcceptsTheSizeLimits)
{
    // A side of 2^20 pixels, and large pictures whose RLE stream is just "end of picture"
    // (the untouched pixel memory costs nothing until a codec reads it).
    BmpBytes wide;
    wide.width = 1 << 20;
    // 2^20 pixels of 3 bytes are already a multiple of 4, so the single row needs no padding.
    wide.pixels.assign(static_cast<std::size_t>(wide.width) * 3, 0x5A);
    const std::vector<std::uint8_t> wideBytes = wide.Build();
    const BmpReader::Result wideResult = BmpReader::Decode(wideBytes.data(), wideBytes.size());
    ASSERT_TRUE(wideResult.bitmap) << wideResult.status.Message();
    // Reads the red byte of the last pixel, the final byte of the row, to show that the data
    // arrived up to its end.
    EXPECT_EQ(wideResult.bitmap->Pixels().Pixel((1 << 20) - 1, 0)[2], 0x5A);

    // These need about 805 MB and 600 MB for their pixels, both under the 2 GiB limit that the
    // refused RLE8 picture exceeds.
    for (auto [w, h] : {std::pair{16384, 16384}, std::pair{20000, 10000}}) {
        const std::vector<std::uint8_t> bytes = Rle8(w, h, Bytes({0, 1})).Build();
        const BmpReader::Result result = BmpReader::Decode(bytes.data(), bytes.size());
        ASSERT_TRUE(result.bitmap) << w << " x " << h << ": " << result.status.Message();
        EXPECT_EQ(result.bitmap->Width(), w);
        EXPECT_EQ(result.bitmap->Height(), h);
    }
}

// A small file may legally declare 16 000 x 16 000 pixels. Whether it loads depends on
// what the process may have: under a limit on the address space or on the data
// segment it is refused before its pixels are allocated, and so is 6 000 x 6 000,
// whose 108 MB of pixels would fit while its codecs would not; a picture that fits
// beside the same limit with both codecs loads. The limits are set in a child
// process; sanitizer runtimes reserve more address space than any such limit.
TEST(BmpReaderTest, DeclaredSizeMustFitInTheMemoryTheProcessMayHave)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "memory limits do not apply under AddressSanitizer";
#else
    // At 3 bytes a pixel the three pictures take 768 MB, 108 MB and 3 MB, set against 512 MiB of
    // room in the child process. The first fails on its pixels alone, the second only once the
    // codecs are counted.
    const std::vector<std::uint8_t> huge = Rle8(16000, 16000, Bytes({0, 1})).Build();
    const std::vector<std::uint8_t> codecsTooLarge = Rle8(6000, 6000, Bytes({0, 1})).Build();
    const std::vector<std::uint8_t> fits = Rle8(1000, 1000, Bytes({0, 1})).Build();
    // The question weighs a picture together with both codecs. Without it the 6000 x 6000 file
    // would be judged by its pixels and would load.
    const MemoryRoom::PictureFits both = PictureMemory::Question({.block = true, .wavelet = true});
    // In this style the child is a fresh run of the test binary, not a bare fork, so it repeats
    // the lines above and builds its own copies of the files.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Pairs a limit with the line of /proc/self/status that tells how much of it is in use.
    for (auto [resource, used] : {std::pair{RLIMIT_AS, "VmSize:"}, std::pair{RLIMIT_DATA, "VmData:"}}) {
        SCOPED_TRACE(used);
        // The child caps itself at its present use plus 512 MiB and reports by exit code: 0 when
        // things went as expected, 1 when a large picture was not refused with the right message,
        // 2 when the limit could not be set, 3 when the small picture did not load. A limit set in
        // the test process itself would stay in force for later tests.
        EXPECT_EXIT(
            {
                std::uint64_t inUse = 0;
                std::ifstream status("/proc/self/status");
                for (std::string line; std::getline(status, line);) {
                    // The kernel gives the figure in kB, after spaces that stoull skips; a line
                    // reading 5000 kB becomes 5120000 bytes.
                    if (line.rfind(used, 0) == 0) inUse = std::stoull(line.substr(std::strlen(used))) * 1024;
                }
                rlimit limit{};
                getrlimit(resource, &limit);
                limit.rlim_cur = inUse + (std::uint64_t{512} << 20);
                if (inUse == 0 || setrlimit(resource, &limit) != 0) std::_Exit(2);
                for (const std::vector<std::uint8_t>* file : {&huge, &codecsTooLarge}) {
                    // Both files keep within the reader's fixed limits on sides and total size, so
                    // the message must be the one about memory, not plain "picture too large".
                    const BmpReader::Result refused = BmpReader::Decode(file->data(), file->size(), both);
                    if (refused.bitmap || refused.status.Message() != "picture too large for memory") std::_Exit(1);
                }
                std::_Exit(BmpReader::Decode(fits.data(), fits.size(), both).bitmap ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }
#endif
}

// The reader asks its caller's question with the size the header declares, once,
// before the pixels are allocated, and keeps to the answer; without a question the
// pixels alone are weighed.
TEST(BmpReaderTest, TheCallersQuestionDecidesBeforeThePixelsAreAllocated)
{
    const std::vector<std::uint8_t> file = Rle8(16000, 9000, Bytes({0, 1})).Build();
    for (const bool answer : {false, true}) {
        // Fresh for each answer, so the comparison with a one-element list proves that the
        // question came exactly once, with width before height.
        std::vector<std::pair<std::int32_t, std::int32_t>> asked;
        const BmpReader::Result result =
            BmpReader::Decode(file.data(), file.size(), [&](std::int32_t width, std::int32_t height) {
                asked.emplace_back(width, height);
                return answer;
            });
        EXPECT_EQ(asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{{16000, 9000}}));
        EXPECT_EQ(result.bitmap != nullptr, answer);
        // A successful load leaves the message empty.
        EXPECT_EQ(result.status.Message(), answer ? "" : "picture too large for memory");
    }
    // Leaves the question out altogether: a small picture must load without one.
    const std::vector<std::uint8_t> small = Rle8(40, 30, Bytes({0, 1})).Build();
    EXPECT_TRUE(BmpReader::Decode(small.data(), small.size()).bitmap);
}

// Gives a test its own directory, named after the test, so that tests running side by side do not
// overwrite each other's files.
class BmpReaderFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("mozaro-bmpreader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name can come up again in a later run, and a run that was killed leaves its files
        // behind, so the directory is emptied before use.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the path is returned. Writing to a name again replaces the old contents, which tests that
    // reuse file.bmp rely on.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path m_dir;
};

// Wrong content under a .bmp name is refused, and a real BMP under a .txt name loads.
TEST_F(BmpReaderFileTest, JudgesContentNotTheName)
{
    const std::vector<std::uint8_t> png =
        Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    EXPECT_EQ(BmpReader::LoadFile(Write("picture.bmp", png)).status.Message(), "not a BMP file");
    EXPECT_EQ(BmpReader::LoadFile(Write("notes.bmp", Text("just some text\n"))).status.Message(), "not a BMP file");

    BmpBytes real;
    real.pixels = Bytes({1, 2, 3, 0});
    ExpectPicture(BmpReader::LoadFile(Write("picture.txt", real.Build())), {{0x030201}});
}

// The size from the headers alone: a file cut off after its headers has a size but
// does not load; what is no BMP file, or no file, has none.
TEST_F(BmpReaderFileTest, ReadsThePictureSizeFromTheHeadersAlone)
{
    BmpBytes picture;
    picture.width = 3;
    picture.height = -2;  // top-down: still 2 rows
    picture.pixels.resize(PixelBuffer::StrideFor(3) * 2);
    std::vector<std::uint8_t> bytes = picture.Build();
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(BmpReader::ReadSize(Write("whole.bmp", bytes), &width, &height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);

    // Of the last row's 12 bytes, 9 are pixels and 3 padding. Taking 6 away cuts into the pixels,
    // so the tolerance for missing padding does not apply.
    bytes.resize(bytes.size() - 6);  // into the last row's pixels
    const std::string cut = Write("cut.bmp", bytes);
    EXPECT_FALSE(BmpReader::LoadFile(cut).bitmap);
    width = height = 0;
    EXPECT_FALSE(BmpReader::ReadSize(cut, &width, &height));  // the pixel data is checked against the file's size

    for (const std::string& path : {Write("notes.bmp", Text("just some text\n")), (m_dir / "missing.bmp").string(),
                                    m_dir.string()}) {
        // The 7s are markers: a failed call must leave the caller's variables as they were.
        width = height = 7;
        EXPECT_FALSE(BmpReader::ReadSize(path, &width, &height)) << path;
        EXPECT_EQ(width, 7);
        EXPECT_EQ(height, 7);
    }
}

// A directory can be opened for reading on Linux, so it needs a check and a message of its own.
TEST_F(BmpReaderFileTest, ReportsFilesThatCannotBeRead)
{
    EXPECT_EQ(BmpReader::LoadFile((m_dir / "missing.bmp").string()).status.Message(), "file not found");
    EXPECT_EQ(BmpReader::LoadFile(m_dir.string()).status.Message(), "not a regular file");
}

TEST_F(BmpReaderFileTest, FileAndMemoryGiveTheSameResult)
{
    // Enough rows that the converting path reads several chunks, plus a 24-bit
    // picture read straight into memory, bottom-up and top-down.
    std::vector<BmpBytes> files(3);
    // Rows of 700 one-byte indices need no padding, which makes 2170000 bytes to read and convert
    // through the palette.
    files[0].width = 700;
    files[0].height = 3100;
    files[0].bitCount = 8;
    files[0].palette.resize(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The low byte is 7 times i, cut to 8 bits, and differs for all 256 indices because 7 is
        // odd. An index read wrongly therefore shows up as a wrong colour.
        files[0].palette[i] = i * 0x010307;
    }
    files[0].pixels.resize(700 * 3100);
    files[1].width = 333;
    files[1].height = 211;
    files[1].pixels.resize(PixelBuffer::StrideFor(333) * 211);
    files[2] = files[1];
    files[2].height = -211;
    std::uint32_t seed = 1;
    for (BmpBytes& f : files) {
        for (std::uint8_t& b : f.pixels) {
            // A fixed starting seed gives the same bytes on each run, so a failure can be
            // repeated. The unsigned product wraps by design, and the byte comes from bits 16 to
            // 23 because the lowest bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(seed >> 16);
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::uint8_t> bytes = files[i].Build();
        const BmpReader::Result fromMemory = BmpReader::Decode(bytes.data(), bytes.size());
        const BmpReader::Result fromFile = BmpReader::LoadFile(Write("file.bmp", bytes));
        ASSERT_TRUE(fromMemory.bitmap) << fromMemory.status.Message();
        ASSERT_TRUE(fromFile.bitmap) << fromFile.status.Message();
        const PixelBuffer& a = fromMemory.bitmap->Pixels();
        const PixelBuffer& b = fromFile.bitmap->Pixels();
        ASSERT_EQ(a.height, b.height);
        ASSERT_EQ(a.stride, b.stride);
        // Compares whole strides, padding included, which holds only because the reader zeroes the
        // padding on both paths.
        EXPECT_EQ(0, std::memcmp(a.base, b.base, a.stride * static_cast<std::size_t>(a.height)));
        if (files[i].bitCount == 24) {
            // Straight 24-bit rows come through byte for byte (the file's padding is random
            // here, so compare only the pixel bytes).
            const std::size_t stride = a.stride;
            for (std::int32_t row = 0; row < a.height; ++row) {
                // Memory runs bottom-up, so a top-down file is matched from its end: with 211
                // rows, memory row 0 is file row 210. In a bottom-up file the two numbers are the
                // same.
                const std::int32_t fileRow = files[i].height < 0 ? a.height - 1 - row : row;
                ASSERT_EQ(0, std::memcmp(a.base + row * stride, files[i].pixels.data() + fileRow * stride,
                                         static_cast<std::size_t>(a.width) * 3))
                    << "memory row " << row;
            }
        }
    }
}

// Rows left to be read when needed (the runner's first step reads them): in runs, out
// of order, some twice, the rest at the end, they give the whole load's pixels, padding
// zeroed. Only a 24-bit bottom-up file defers; the others are read whole.
TEST_F(BmpReaderFileTest, DeferredRowsGiveTheWholeLoadsPixels)
{
    BmpBytes files[3];
    files[0].width = 333;
    files[0].height = 211;
    // 333 pixels take 999 bytes, so a row has exactly one padding byte, filled with random data
    // below.
    files[0].pixels.resize(PixelBuffer::StrideFor(333) * 211);
    std::uint32_t seed = 7;
    for (std::uint8_t& b : files[0].pixels) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    files[1] = files[0];
    files[1].height = -211;  // top-down: read whole
    files[2] = files[0];
    files[2].pixels.resize(files[2].pixels.size() - 1);  // the last row without its padding byte
    // Accepts whatever pixel memory the reader allocates, so that nothing but the file decides
    // whether its rows can wait.
    const BmpReader::Allocated any{[](void*, const PixelBuffer&) { return true; }, nullptr};
    // Rows pulled in any order, with or without a read-ahead behind them.
    for (const bool ahead : {false, true}) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "file " << i << (ahead ? ", read ahead" : ""));
            const std::string path = Write("file.bmp", files[i].Build());
            const BmpReader::Result whole = BmpReader::LoadFile(path);
            BmpReader::Result deferred = BmpReader::LoadFile(path, {}, any, true);
            ASSERT_TRUE(whole.bitmap) << whole.status.Message();
            ASSERT_TRUE(deferred.bitmap) << deferred.status.Message();
            // Deferring is a request, not a promise: the top-down file comes back complete and
            // without a row reader, so callers must test rows before using it.
            ASSERT_EQ(static_cast<bool>(deferred.rows), i != 1);
            if (deferred.rows) {
                if (ahead) deferred.rows->ReadAhead();
                // The runs are 9 rows long. Rows 100 to 108 are asked for twice, 5 to 13 overlap 0
                // to 8, and the run from 205 would end at row 213 while the last row is 210, so it
                // must stop at the edge of the picture.
                for (std::int32_t first : {100, 5, 0, 205, 100, 37}) deferred.rows->Read(first, 9);
                // Reads the rows not asked for so far. Comparing the pixels before this call would
                // meet rows that were not yet filled.
                ASSERT_TRUE(Succeeded(deferred.rows->Finish()));
            }
            const PixelBuffer& a = whole.bitmap->Pixels();
            EXPECT_EQ(0,
                      std::memcmp(a.base, deferred.bitmap->Pixels().base, a.stride * static_cast<std::size_t>(a.height)));
        }
    }
    // A reader given up while it reads ahead (a session that failed) stops and waits
    // for its thread before the pixels go.
    const std::string path = Write("file.bmp", files[0].Build());
    {
        BmpReader::Result abandoned = BmpReader::LoadFile(path, {}, any, true);
        ASSERT_TRUE(abandoned.rows);
        // No Finish follows: the closing brace destroys the reader while its thread may still be
        // at work.
        abandoned.rows->ReadAhead();
    }
}

// A file that shrinks after it was opened leaves the rows past its new end unread, and
// the reader says so when it is finished.
TEST_F(BmpReaderFileTest, DeferredRowsOfAFileThatShrankFailAtTheEnd)
{
    BmpBytes file;
    file.width = 64;
    file.height = 64;
    // Rows are 192 bytes, 12288 in all, without padding.
    file.pixels.assign(PixelBuffer::StrideFor(64) * 64, 200);
    const BmpReader::Allocated any{[](void*, const PixelBuffer&) { return true; }, nullptr};
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "pulled");
        const std::string path = Write("file.bmp", file.Build());
        BmpReader::Result deferred = BmpReader::LoadFile(path, {}, any, true);
        ASSERT_TRUE(deferred.rows);
        deferred.rows->Read(0, 10);
        // Must come after the load, which would refuse a file this short. Past the 54 header
        // bytes, 946 remain: four whole rows and part of a fifth. Rows 0 to 9 were read before the
        // cut, so the failure comes from the later ones.
        std::filesystem::resize_file(path, 1000);
        // Started only after the cut, so here it is the background thread that meets the new end
        // of the file; the error must still reach the caller through Finish.
        if (ahead) deferred.rows->ReadAhead();
        const Status read = deferred.rows->Finish();
        EXPECT_FALSE(read.Ok());
        EXPECT_EQ(read.Message(), "cannot read file");
    }
}

}  // namespace
