#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adapters/libpng/PngReader.h"
#include "adapters/libpng/PngWriter.h"
#include "core/Bitmap.h"

namespace {

// A picture whose padding bytes are not zero, as a working copy may leave them.
std::unique_ptr<Bitmap> Picture(int width, int height) {
    auto bitmap = std::make_unique<Bitmap>(width, height);
    const PixelBuffer& p = bitmap->Pixels();
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < p.stride * static_cast<std::size_t>(height); ++i) {
        state = state * 1103515245u + 12345u;
        p.base[i] = static_cast<std::uint8_t>(state >> 16);
    }
    return bitmap;
}

#ifdef MOZARO_HAVE_LIBPNG

bool SamePixels(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.Pixel(0, y), b.Pixel(0, y), static_cast<std::size_t>(a.width) * 3) != 0) return false;
    return true;
}

// Written and read again, in memory and through a file, the pixels come back; the
// file is 8-bit RGB, the same bytes every time, and starts with the picture's top row.
TEST(PngWriterTest, RoundTripsAndIsDeterministic) {
    for (const auto& [w, h] : {std::pair{1, 1}, {37, 23}, {300, 2}}) {
        SCOPED_TRACE(w);
        const auto picture = Picture(w, h);
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(PngWriter::Encode(picture->Pixels(), &file).Ok());
        EXPECT_EQ(file[24], 8);  // bit depth
        EXPECT_EQ(file[25], 2);  // colour type: RGB
        const PngReader::Result r = PngReader::Decode(file.data(), file.size());
        ASSERT_TRUE(r.bitmap) << r.status.Message();
        EXPECT_TRUE(SamePixels(r.bitmap->Pixels(), picture->Pixels()));
        EXPECT_FALSE(r.alphaDropped);
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(PngWriter::Encode(picture->Pixels(), &again).Ok());
        EXPECT_EQ(again, file);

        char name[] = "/tmp/mozaro-png-XXXXXX";
        const int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_TRUE(PngWriter::SaveFile(name, picture->Pixels()).Ok());
        const PngReader::Result loaded = PngReader::LoadFile(name);
        ::unlink(name);
        ASSERT_TRUE(loaded.bitmap) << loaded.status.Message();
        EXPECT_TRUE(SamePixels(loaded.bitmap->Pixels(), picture->Pixels()));
    }
    // Row order: the top row (memory row height - 1) is the file's first.
    Bitmap two(1, 2);
    two.Pixels().Pixel(0, 1)[2] = 200;  // red, top
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(PngWriter::Encode(two.Pixels(), &file).Ok());
    const PngReader::Result r = PngReader::Decode(file.data(), file.size());
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(r.bitmap->Pixels().Pixel(0, 1)[2], 200);
    EXPECT_EQ(r.bitmap->Pixels().Pixel(0, 0)[2], 0);
}

TEST(PngWriterTest, FailuresHaveReasons) {
    std::vector<std::uint8_t> file;
    EXPECT_EQ(PngWriter::Encode(PixelBuffer{}, &file).Message(), "no picture to save");
    const auto picture = Picture(4, 4);
    const Status s = PngWriter::SaveFile("/no/such/folder/x.png", picture->Pixels());
    EXPECT_FALSE(s.Ok());
    EXPECT_NE(s.Message().find("cannot"), std::string::npos) << s.Message();
    // A full device: the write fails with the system's reason.
    if (::access("/dev/full", W_OK) == 0) {
        const auto large = Picture(600, 600);
        const Status full = PngWriter::SaveFile("/dev/full", large->Pixels());
        EXPECT_FALSE(full.Ok());
        EXPECT_NE(full.Message().find("cannot write file"), std::string::npos) << full.Message();
    }
}

#else

TEST(PngWriterTest, ReportsThatPngIsNotAvailable) {
    const auto picture = Picture(4, 4);
    std::vector<std::uint8_t> file;
    EXPECT_NE(PngWriter::Encode(picture->Pixels(), &file).Message().find("not available in this build"),
              std::string::npos);
}

#endif

}  // namespace
