/*
 * Checks the PNG reader against files built in memory, so that the expected pixels are known
 * without a second decoder. With libpng present, one helper invents samples from pixel positions,
 * writes them through libpng and works out the 24-bit colours beside them; another compares a
 * decoded picture with those colours. A second set of helpers assembles chunks by hand, for
 * headers and chunk types that the libpng path does not produce. The tests then decode whole, cut,
 * altered and oversized files and look at the picture, the flags and the failure message. Without
 * libpng, a single test checks that decoding reports itself unavailable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "adapters/libpng/PngReader.h"

#ifdef MOZARO_HAVE_LIBPNG
#include <png.h>
#include <zlib.h>
#endif

namespace {

#ifndef MOZARO_HAVE_LIBPNG

// Callers can call Decode in either build: here it must return a status with a reason and no
// bitmap, even for bytes that begin like a real PNG file.
TEST(PngReaderTest, ReportsThatPngIsNotAvailable) {
    EXPECT_FALSE(PngReader::Available());
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const PngReader::Result result = PngReader::Decode(png, sizeof png);
    EXPECT_FALSE(result.bitmap);
    EXPECT_NE(result.status.Message().find("not available in this build"), std::string::npos);
}

#else

// One kind of PNG file as libpng writes it, with samples made up per pixel and the
// 24-bit colours the reader must give for them.
struct Kind {
    const char* name;
    int colour;  // PNG_COLOR_TYPE_*
    int depth;
    bool interlaced;
    // Stays apart from the colour type because a tRNS chunk gives transparency to kinds without an
    // alpha channel; the reader must report both as dropped alpha.
    bool transparent = false;  // a tRNS chunk
};

struct Fixture {
    std::vector<std::uint8_t> file;
    int width = 0, height = 0;
    // Three bytes per pixel with no row padding, so pixel (x, y) starts at (y * width + x) * 3.
    std::vector<std::uint8_t> bgr;  // expected, top row first
};

// libpng's write callback: the io pointer is the byte vector handed to png_set_write_fn, and each
// call adds to its end, so the file grows in the order libpng emits it.
void Append(png_structp png, png_bytep data, std::size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// Passed because libpng, given a null flush function, falls back to one that treats the io pointer
// as a stdio FILE, and here it is a vector.
void NoFlush(png_structp) {}

// A repeatable hash of position and channel, so neighbouring samples differ and a swapped row,
// column or channel shows up. The shift by 7 leaves 25 bits, enough for the mask at 16 bits.
std::uint32_t Sample(int x, int y, int c, int depth) {
    const std::uint32_t v = static_cast<std::uint32_t>(x * 7919 + y * 104729 + c * 15485863) * 2654435761u;
    return (v >> 7) & ((1u << depth) - 1);
}

// At 16 bits the result is rounded to nearest: 128 gives 65407 / 65535 = 0, while 129 gives 65662
// / 65535 = 1. At 1, 2, 4 and 8 bits the factor 255 / (2^depth - 1) is whole (255, 85, 17, 1), so
// the division is exact.
std::uint8_t To8(std::uint32_t v, int depth) {
    if (depth == 16) return static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
    return static_cast<std::uint8_t>(v * 255 / ((1u << depth) - 1));
}

// Packs samples as the file stores them: several to a byte below 8 bits (the first in
// the high bits), big-endian at 16.
void Put(std::vector<std::uint8_t>& row, std::size_t index, std::uint32_t v, int depth) {
    if (depth == 16) {
        row[2 * index] = static_cast<std::uint8_t>(v >> 8);
        row[2 * index + 1] = static_cast<std::uint8_t>(v);
    } else if (depth == 8) {
        row[index] = static_cast<std::uint8_t>(v);
    } else {
        const std::size_t bit = index * static_cast<std::size_t>(depth);
        // At depth 2, index 5 begins at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4. Because the
        // bits are ORed in, the row must start zeroed and each index be written once.
        row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - depth - bit % 8));
    }
}

Fixture Make(const Kind& k, int width, int height) {
    Fixture f;
    f.width = width;
    f.height = height;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here. The test is marked failed and the empty
    // fixture returned has no file bytes, so the comparison that follows fails too.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng could not write the fixture " << k.name;
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &f.file, Append, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), k.depth, k.colour,
                 k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (k.colour == PNG_COLOR_TYPE_PALETTE) {
        // The green value 255 - i differs for every index, so no two entries share a colour and a
        // wrong lookup cannot pass; the other two wrap modulo 256.
        for (int i = 0; i < (1 << k.depth); ++i)
            palette.push_back({static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 11 + 3)});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (k.transparent) {
        // For a palette, four alphas cover entries 0 to 3 and the rest count as opaque. For grey
        // and RGB the count is 0 and one colour is named instead: grey 1, or red 1, green 0, blue
        // 1.
        png_byte alpha[4] = {0, 80, 160, 240};
        png_color_16 colour{};
        colour.gray = 1;
        colour.red = 1;
        png_set_tRNS(png, info, alpha, k.colour == PNG_COLOR_TYPE_PALETTE ? 4 : 0, &colour);
    }
    // Writes the header, palette and transparency set so far, all of which must precede the pixel
    // data.
    png_write_info(png, info);
    const int channels = k.colour == PNG_COLOR_TYPE_PALETTE || k.colour == PNG_COLOR_TYPE_GRAY ? 1
                         : k.colour == PNG_COLOR_TYPE_GRAY_ALPHA                                ? 2
                         : k.colour == PNG_COLOR_TYPE_RGB                                       ? 3
                                                                                                : 4;
    // All rows are kept until the end because png_write_image takes the whole picture and walks it
    // several times when it is interlaced.
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t>& row = rows[static_cast<std::size_t>(y)];
        // Rounds up to whole bytes: 13 one-bit pixels need (13 + 7) / 8 = 2. The zero fill is what
        // Put relies on below 8 bits.
        row.assign((static_cast<std::size_t>(width) * channels * k.depth + 7) / 8, 0);
        for (int x = 0; x < width; ++x) {
            std::uint8_t bgr[3];
            for (int c = 0; c < channels; ++c) {
                // The grey 16-bit kind holds every 16-bit value once (256 x 256).
                std::uint32_t v = k.depth == 16 && channels == 1 ? static_cast<std::uint32_t>(y * 256 + x)
                                                                  : Sample(x, y, c, k.depth);
                Put(row, static_cast<std::size_t>(x) * channels + c, v, k.depth);
                if (k.colour == PNG_COLOR_TYPE_PALETTE) {
                    const png_color& p = palette[v];
                    bgr[0] = p.blue, bgr[1] = p.green, bgr[2] = p.red;
                } else if (channels <= 2 && c == 0) {
                    // Only the first channel sets the colour; the alpha sample of grey-alpha is
                    // stored in the file but leaves the expected colour alone.
                    bgr[0] = bgr[1] = bgr[2] = To8(v, k.depth);
                } else if (channels >= 3 && c < 3) {
                    // The file stores red first and the fixture blue first, so channel 0 lands at
                    // index 2. Channel 3, alpha, is left out.
                    bgr[2 - c] = To8(v, k.depth);
                }
            }
            f.bgr.insert(f.bgr.end(), bgr, bgr + 3);
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return f;
}

// The decoded picture against the expected colours; "" when equal.
std::string Difference(const PngReader::Result& r, const Fixture& f) {
    if (!r.bitmap) return "no picture: " + r.status.Message();
    const PixelBuffer& p = r.bitmap->Pixels();
    if (p.width != f.width || p.height != f.height) return "wrong size";
    // The fixture runs top row first and the bitmap bottom row first, so in a picture 7 rows high,
    // fixture row 0 is compared with bitmap row 6.
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (std::memcmp(p.Pixel(x, f.height - 1 - y), &f.bgr[(static_cast<std::size_t>(y) * f.width + x) * 3], 3) != 0)
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// Every colour type at every depth it allows, plain and interlaced: the samples as
// stored, grey repeated, palettes looked up, alpha and tRNS dropped without blending,
// 16 bits rounded (the grey 16-bit picture holds all 65536 values).
TEST(PngReaderTest, ReadsEveryKind) {
    const Kind kinds[] = {
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, false},       {"grey2", PNG_COLOR_TYPE_GRAY, 2, true},
        {"grey4", PNG_COLOR_TYPE_GRAY, 4, false},       {"grey8", PNG_COLOR_TYPE_GRAY, 8, true, true},
        {"grey16", PNG_COLOR_TYPE_GRAY, 16, false},     {"grey16i", PNG_COLOR_TYPE_GRAY, 16, true},
        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true},
        {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false}, {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false},
        {"palette4", PNG_COLOR_TYPE_PALETTE, 4, true},  {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"palette8i", PNG_COLOR_TYPE_PALETTE, 8, true, true},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, false},         {"rgb8i", PNG_COLOR_TYPE_RGB, 8, true, true},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, false},       {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const bool grey16 = k.colour == PNG_COLOR_TYPE_GRAY && k.depth == 16;
        // Odd sizes, so that rows have padding and Adam7 passes are partly empty.
        const Fixture f = Make(k, grey16 ? 256 : 13, grey16 ? 256 : 7);
        const PngReader::Result r = PngReader::Decode(f.file.data(), f.file.size());
        EXPECT_EQ(Difference(r, f), "");
        // The mask finds the two colour types with an alpha channel; palette, plain grey and RGB
        // count only when they carry tRNS.
        EXPECT_EQ(r.alphaDropped, (k.colour & PNG_COLOR_MASK_ALPHA) != 0 || k.transparent);
        EXPECT_EQ(r.sixteenBit, k.depth == 16);
    }
    // One pixel, and a row wider than libpng's buffers.
    for (const auto& [w, h] : {std::pair{1, 1}, {5000, 2}}) {
        const Fixture f = Make({"rgb", PNG_COLOR_TYPE_RGB, 8, true}, w, h);
        EXPECT_EQ(Difference(PngReader::Decode(f.file.data(), f.file.size()), f), "") << w;
    }
}

std::uint32_t Crc(const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(size)));
}

void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}

// A chunk with a good CRC.
void Chunk(std::vector<std::uint8_t>& file, const char* type, const std::vector<std::uint8_t>& data) {
    Put32(file, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because a chunk's CRC covers its type and data but not
    // its length.
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    Put32(file, Crc(&file[start], file.size() - start));
}

// A signature and a header declaring `width` x `height` 8-bit RGB, then `rest`.
std::vector<std::uint8_t> Header(std::uint32_t width, std::uint32_t height) {
    // The result is always 33 bytes: 8 of signature, then 4 of length, 4 of type, 13 of data and 4
    // of CRC. The tests use that offset to splice other chunks in after the header.
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(file, "IHDR", ihdr);
    return file;
}

// A file whose few bytes declare a huge picture is refused from its header, before
// any pixel memory: past the reader's own limits without asking, and otherwise by
// the caller's answer to the size as declared.
TEST(PngReaderTest, RefusesBombsBeforeAllocating) {
    std::vector<std::uint8_t> file = Header(20000, 15000);
    const std::vector<std::uint8_t> zeros(1000, 0);
    std::vector<std::uint8_t> idat(compressBound(1000));
    // In and out: compress takes the room available here and leaves the length used, to which the
    // buffer is then cut.
    uLongf size = idat.size();
    ASSERT_EQ(compress(idat.data(), &size, zeros.data(), 1000), Z_OK);
    idat.resize(size);
    Chunk(file, "IDAT", idat);
    Chunk(file, "IEND", {});
    std::vector<std::pair<int, int>> asked;
    const auto refuse = [&](std::int32_t w, std::int32_t h) {
        asked.emplace_back(w, h);
        return false;
    };
    PngReader::Result r = PngReader::Decode(file.data(), file.size(), refuse);
    EXPECT_FALSE(r.bitmap);
    EXPECT_EQ(r.status.Message(), "picture too large for memory");
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{20000, 15000}}));

    asked.clear();
    // The first two exceed a limit on one side. The third has shorter sides but 2^30 pixels, and
    // the last has the largest sides PNG allows, whose product does not fit in 32 bits.
    for (const auto& [w, h] : {std::pair{std::uint32_t{1} << 21, 1u}, {1u, std::uint32_t{1} << 21}, {1u << 20, 1u << 10},
                               {0x7fffffffu, 0x7fffffffu}}) {
        std::vector<std::uint8_t> big = Header(w, h);
        big.insert(big.end(), file.begin() + 33, file.end());
        r = PngReader::Decode(big.data(), big.size(), refuse);
        EXPECT_EQ(r.status.Message(), "picture too large") << w << " x " << h;
    }
    EXPECT_TRUE(asked.empty());
}

// Damaged and cut files fail with a reason; chunks the reader does not use are skipped
// unread, a compressed text of 64 MiB of zeros included, while an unknown critical chunk
// is refused.
TEST(PngReaderTest, RefusesDamagedFilesAndSkipsOtherChunks) {
    const Fixture f = Make({"rgb", PNG_COLOR_TYPE_RGB, 8, false}, 40, 30);
    ASSERT_EQ(Difference(PngReader::Decode(f.file.data(), f.file.size()), f), "");
    // An IEND chunk has no data, so it takes 12 bytes and this is where it starts.
    const std::size_t iend = f.file.size() - 12;
    // The cuts fall inside the signature, right after it, inside and right after the header, and
    // within the pixel chunk. The last loses just one CRC byte, so a chunk that cannot be verified
    // fails even with its data complete.
    for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{8}, std::size_t{20}, std::size_t{33},
                             std::size_t{45}, iend / 2, iend - 5, iend - 1}) {
        const PngReader::Result r = PngReader::Decode(f.file.data(), size);
        EXPECT_FALSE(r.bitmap) << size;
        EXPECT_FALSE(r.status.Message().empty()) << size;
    }
    EXPECT_EQ(PngReader::Decode(f.file.data(), 4).status.Message(), "not a PNG file");
    // Without IEND, the pixels are all there.
    EXPECT_EQ(Difference(PngReader::Decode(f.file.data(), iend), f), "");
    // One flipped bit in turn in the width (offset 16), the header's CRC (29), the compressed
    // pixels (50) and the checksum ending the zlib stream. The first makes the width enormous, yet
    // the answer must be damage, not size.
    for (std::size_t at : {std::size_t{16}, std::size_t{29}, std::size_t{50}, iend - 8}) {
        std::vector<std::uint8_t> bad = f.file;
        bad[at] ^= 0x40;
        const PngReader::Result r = PngReader::Decode(bad.data(), bad.size());
        EXPECT_FALSE(r.bitmap) << at;
        EXPECT_NE(r.status.Message().find("damaged PNG file: "), std::string::npos) << r.status.Message();
    }

    // A zTXt of 64 MiB of zeros and an unknown ancillary chunk before the pixels.
    std::vector<std::uint8_t> file(f.file.begin(), f.file.begin() + 33);
    const std::vector<std::uint8_t> zeros(std::size_t{64} << 20, 0);
    // The keyword, its terminating zero, and a zero for the compression method, as zTXt lays them
    // out before the compressed text.
    std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    std::vector<std::uint8_t> packed(compressBound(zeros.size()));
    uLongf size = packed.size();
    ASSERT_EQ(compress(packed.data(), &size, zeros.data(), zeros.size()), Z_OK);
    text.insert(text.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    Chunk(file, "zTXt", text);
    // The case of the first letter decides: lower case marks a chunk that decoders may skip, upper
    // case one they must understand.
    Chunk(file, "abCd", {1, 2, 3});
    std::vector<std::uint8_t> withChunks = file;
    withChunks.insert(withChunks.end(), f.file.begin() + 33, f.file.end());
    EXPECT_EQ(Difference(PngReader::Decode(withChunks.data(), withChunks.size()), f), "");

    // This file already holds the two chunks that were just skipped without trouble, so the
    // refusal can only come from this one.
    Chunk(file, "ABCD", {1, 2, 3});
    file.insert(file.end(), f.file.begin() + 33, f.file.end());
    const PngReader::Result r = PngReader::Decode(file.data(), file.size());
    EXPECT_FALSE(r.bitmap);
    EXPECT_NE(r.status.Message().find("damaged PNG file: "), std::string::npos) << r.status.Message();
}

#endif

}  // namespace
