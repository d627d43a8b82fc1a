#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "JpegTools.h"
#include "adapters/libjpeg/JpegReader.h"

#ifdef MOZARO_HAVE_LIBJPEG
#include <cstdio>
#include <csetjmp>

#include <jpeglib.h>
#endif

using namespace JpegTools;

namespace {

#ifndef MOZARO_HAVE_LIBJPEG

TEST(JpegReaderTest, ReportsThatJpegIsNotAvailable) {
    EXPECT_FALSE(JpegReader::Available());
    const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16};
    EXPECT_NE(JpegReader::Decode(jpeg, sizeof jpeg).status.Message().find("not available in this build"),
              std::string::npos);
}

#else

// Files of every kind cjpeg writes decode to djpeg's pixels: sampling 4:2:0, 4:2:2,
// 4:4:4 and grey, progressive, arithmetic-coded, with restart markers, and with
// the fast DCT (the decoder's own choices stay djpeg's).
TEST(JpegReaderTest, DecodesAsDjpegDoes) {
    if (!HaveTools()) GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
    Folder folder;
    const auto picture = Picture(37, 29);
    WritePpm(folder.Path("in.ppm"), picture->Pixels());
    const char* options[] = {"-quality 75",      "-sample 2x1 -quality 90", "-sample 1x1 -quality 40",
                             "-grayscale",       "-progressive",            "-progressive -sample 1x1 -quality 95",
                             "-arithmetic",      "-restart 1 -quality 20",  "-dct fast -quality 60",
                             "-sample 1x2 -progressive -arithmetic"};
    for (const char* o : options) {
        SCOPED_TRACE(o);
        ASSERT_TRUE(Shell(std::string("cjpeg ") + o + " -outfile " + folder.Path("in.jpg") + " " + folder.Path("in.ppm")));
        const std::vector<std::uint8_t> jpeg = ReadBytes(folder.Path("in.jpg"));
        const JpegReader::Result r = JpegReader::Decode(jpeg.data(), jpeg.size());
        ASSERT_TRUE(r.bitmap) << r.status.Message();
        const auto expected = Djpeg(folder, jpeg);
        ASSERT_TRUE(expected);
        EXPECT_EQ(Difference(r.bitmap->Pixels(), expected->Pixels()), "");
        const JpegReader::Result loaded = JpegReader::LoadFile(folder.Path("in.jpg"));
        ASSERT_TRUE(loaded.bitmap) << loaded.status.Message();
        EXPECT_EQ(Difference(loaded.bitmap->Pixels(), expected->Pixels()), "");
    }
}

// A JPEG file written here with libjpeg itself, in a colour space cjpeg cannot make
// from a PPM.
std::vector<std::uint8_t> Written(int width, int height, J_COLOR_SPACE space, int components, bool progressive) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &memory, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * components);
    for (int y = 0; y < height; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 7 + y * 3);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> file(memory, memory + size);
    std::free(memory);
    return file;
}

// The byte offset of the first start-of-frame marker's height field.
std::size_t FrameSize(const std::vector<std::uint8_t>& file) {
    for (std::size_t i = 2; i + 9 < file.size(); ++i)
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) return i + 5;
    return 0;
}

// CMYK is refused with a reason; so are cut and damaged files (no made-up rows), and a
// file of another size than the memory given for it. A file whose few bytes declare a
// huge picture is refused from its header, by the reader's limit or the caller's answer.
TEST(JpegReaderTest, RefusesWhatItDoesNotRead) {
    const std::vector<std::uint8_t> cmyk = Written(16, 8, JCS_CMYK, 4, false);
    EXPECT_EQ(JpegReader::Decode(cmyk.data(), cmyk.size()).status.Message(),
              "CMYK JPEG files are not read (convert the picture to RGB first)");
    EXPECT_EQ(JpegReader::Decode(cmyk.data(), 2).status.Message(), "not a JPEG file");

    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        const std::vector<std::uint8_t> rgb = Written(64, 48, JCS_RGB, 3, progressive);
        ASSERT_TRUE(JpegReader::Decode(rgb.data(), rgb.size()).bitmap);
        for (std::size_t size : {std::size_t{3}, std::size_t{20}, std::size_t{200}, rgb.size() / 2, rgb.size() - 40}) {
            const JpegReader::Result r = JpegReader::Decode(rgb.data(), size);
            EXPECT_FALSE(r.bitmap) << size;
            EXPECT_FALSE(r.status.Message().empty()) << size;
        }
        EXPECT_EQ(JpegReader::Decode(rgb.data(), rgb.size() / 2).status.Message(), "truncated file");
        std::vector<std::uint8_t> bad = rgb;
        bad[FrameSize(bad) + 4] = 0;  // no components
        EXPECT_NE(JpegReader::Decode(bad.data(), bad.size()).status.Message().find("damaged JPEG file: "),
                  std::string::npos);
        Bitmap other(64, 47);
        EXPECT_EQ(JpegReader::DecodeInto(rgb.data(), rgb.size(), other.Pixels()).Message(),
                  "the file holds a picture of another size");
        Bitmap same(64, 48);
        EXPECT_TRUE(JpegReader::DecodeInto(rgb.data(), rgb.size(), same.Pixels()).Ok());

        std::vector<std::uint8_t> bomb = rgb;
        const std::size_t at = FrameSize(bomb);
        ASSERT_NE(at, 0u);
        bomb[at] = 15000 >> 8, bomb[at + 1] = 15000 & 255, bomb[at + 2] = 20000 >> 8, bomb[at + 3] = 20000 & 255;
        std::vector<std::pair<int, int>> asked;
        const JpegReader::Result r = JpegReader::Decode(bomb.data(), bomb.size(), [&](std::int32_t w, std::int32_t h) {
            asked.emplace_back(w, h);
            return false;
        });
        EXPECT_FALSE(r.bitmap);
        EXPECT_EQ(r.status.Message(), "picture too large for memory");
        EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{20000, 15000}}));
        // 30000 x 30000: 2.7 GB of pixels, past the reader's limit; 65535 x 65535: past libjpeg's.
        bomb[at] = bomb[at + 2] = 30000 >> 8, bomb[at + 1] = bomb[at + 3] = 30000 & 255;
        EXPECT_EQ(JpegReader::Decode(bomb.data(), bomb.size()).status.Message(), "picture too large");
        bomb[at] = bomb[at + 1] = bomb[at + 2] = bomb[at + 3] = 0xFF;
        EXPECT_NE(JpegReader::Decode(bomb.data(), bomb.size()).status.Message().find("65500"), std::string::npos);
    }
}

#endif

}  // namespace
