/*
 * Saves small pictures with BmpWriter::SaveFile and checks the bytes that reach the disk, the
 * replacement of an existing file, and what is left after a failure. The fixture gives each test a
 * folder of its own under the temporary directory and removes it afterwards. A test fills pixel
 * memory with repeatable noise, saves it, reads the file back as raw bytes and compares header
 * fields and rows with the memory. The round trip also loads the file through BmpReader, and the
 * failure tests list the folder to see that no temporary stayed behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Bitmap.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/bitmap/BmpWriter.h"
#include "tests/support/StatusAssert.h"

namespace {

namespace fs = std::filesystem;

// Reads four bytes as a little-endian number: 36 00 00 00 in hex gives 54. There is no bounds
// check, so the file's size must be asserted before this is called.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is widened to unsigned before the shift, because a byte of 128 or more shifted
    // by 24 does not fit a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    // A file that cannot be opened comes back as an empty vector, which the callers' size checks
    // then report.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the three colour bytes of each pixel and never the padding, which the padding test relies
// on. The same seed gives the same picture.
void Fill(const PixelBuffer& pixels, std::uint32_t seed)
{
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        for (std::int32_t x = 0; x < pixels.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1103515245u + 12345u;
                // The low bits of such a generator repeat after a few steps (the lowest byte after
                // 256), so a higher byte is taken.
                pixels.Pixel(x, y)[c] = static_cast<std::uint8_t>(seed >> 16);
            }
        }
    }
}

class BmpWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test processes running side by side out of each
        // other's folders.
        m_dir = fs::temp_directory_path() / ("mozaro-bmpwriter-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // This changes m_dir alone and not the folders in it, so a test that locks a subfolder has
        // to unlock it itself.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }

    // Lists every entry directly in m_dir, so a forgotten temporary shows up whatever its name.
    // The names are sorted because a directory is read in no particular order.
    std::vector<std::string> DirectoryEntries() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

TEST_F(BmpWriterTest, RoundTripsEveryPaddingCase)
{
    // The widths cover each amount of padding: 1 pixel is 3 bytes and needs 1 more to reach a
    // multiple of four, 2 pixels need 2, 3 need 3, and 4 need none.
    for (std::int32_t width = 1; width <= 9; ++width) {
        for (std::int32_t height : {1, 2, 5}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            const auto bitmap = Bitmap::Create(width, height);
            ASSERT_TRUE(bitmap);
            const PixelBuffer& pixels = bitmap->Pixels();
            // The heights stay below 31, so each size gets a seed of its own and a file left from
            // the previous size cannot pass for this one.
            Fill(pixels, static_cast<std::uint32_t>(width * 31 + height));
            const fs::path path = m_dir / "out.bmp";
            ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(path.string(), pixels)));

            const std::vector<std::uint8_t> file = ReadAll(path);
            // The stride counts the padding too. A 5 x 2 picture has rows of 15 bytes padded to
            // 16, so 32 image bytes and a file of 86.
            const std::size_t image = pixels.stride * static_cast<std::size_t>(height);
            ASSERT_EQ(file.size(), 54 + image);
            EXPECT_EQ(file[0], 'B');
            EXPECT_EQ(file[1], 'M');
            EXPECT_EQ(U32(file, 2), 54 + image);  // file size
            EXPECT_EQ(U32(file, 10), 54u);        // pixel offset
            EXPECT_EQ(U32(file, 14), 40u);        // BITMAPINFOHEADER
            EXPECT_EQ(U32(file, 18), static_cast<std::uint32_t>(width));
            EXPECT_EQ(U32(file, 22), static_cast<std::uint32_t>(height));  // positive: bottom-up
            // Two 16-bit fields are read in one go: the planes are the low half and the bits per
            // pixel the high half.
            EXPECT_EQ(U32(file, 26), 1u | (24u << 16));                    // planes, bits per pixel
            EXPECT_EQ(U32(file, 30), 0u);                                  // no compression
            EXPECT_EQ(U32(file, 34), image);
            // The pixel bytes are the memory's rows, padding included.
            EXPECT_EQ(0, std::memcmp(file.data() + 54, pixels.base, image));

            const BmpReader::Result loaded = BmpReader::LoadFile(path.string());
            ASSERT_TRUE(loaded.bitmap) << loaded.status.Message();
            EXPECT_EQ(loaded.bitmap->Width(), width);
            EXPECT_EQ(loaded.bitmap->Height(), height);
            EXPECT_EQ(0, std::memcmp(loaded.bitmap->Pixels().base, pixels.base, image));
        }
    }
}

TEST_F(BmpWriterTest, WritesZerosWhateverThePaddingOrStrideHolds)
{
    // A borrowed buffer with junk in the padding, and one with a wider stride than the
    // file's: both must come out as the plain packed rows.
    const std::int32_t width = 5;
    const std::int32_t height = 3;
    const std::size_t fileStride = PixelBuffer::StrideFor(width);
    // With a width of 5 the strides are 16 and 24, so after Fill each row in memory still ends in
    // 1 or 9 bytes of 0xEE.
    for (std::size_t stride : {fileStride, fileStride + 8}) {
        SCOPED_TRACE(stride);
        std::vector<std::uint8_t> memory(stride * height, 0xEE);
        PixelBuffer pixels{memory.data(), width, height, stride};
        Fill(pixels, 7);
        const fs::path path = m_dir / "junk.bmp";
        ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(path.string(), pixels)));
        const std::vector<std::uint8_t> file = ReadAll(path);
        ASSERT_EQ(file.size(), 54 + fileStride * height);
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = file.data() + 54 + y * fileStride;
            // Only the 15 colour bytes are compared, and each side steps by its own stride. The
            // file's sixteenth byte is checked for zero below.
            EXPECT_EQ(0, std::memcmp(row, memory.data() + y * stride, width * 3));
            for (std::size_t i = width * 3; i < fileStride; ++i) {
                EXPECT_EQ(row[i], 0) << "row " << y << " byte " << i;
            }
        }
    }
}

TEST_F(BmpWriterTest, ReplacesAnExistingFile)
{
    const fs::path path = m_dir / "picture.bmp";
    // The stream is a temporary object, so the text is flushed and the file closed before chmod
    // runs.
    std::ofstream(path) << "an older and much longer file that is about to be replaced by a small picture......";
    ::chmod(path.c_str(), 0640);
    const auto bitmap = Bitmap::Create(2, 2);
    Fill(bitmap->Pixels(), 3);
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(path.string(), bitmap->Pixels())));
    // Two rows of 6 bytes padded to 8 make 16. The old text had 83 bytes, so a save that wrote
    // over it without cutting it off would leave more than these 70.
    EXPECT_EQ(fs::file_size(path), 54u + 16u);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The new file must carry the mode of the one it replaced. The mask drops the file type bits
    // from st_mode.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"picture.bmp"});
}

TEST_F(BmpWriterTest, FailuresLeaveNothingBehind)
{
    const auto bitmap = Bitmap::Create(3, 3);

    Status saved = BmpWriter::SaveFile((m_dir / "missing" / "out.bmp").string(), bitmap->Pixels());
    EXPECT_FALSE(saved.Ok());
    EXPECT_EQ(saved.Message(), "cannot create file: no such file or directory");

    // The target is a directory: everything succeeds up to the final rename, which must
    // then remove the finished temporary.
    fs::create_directory(m_dir / "taken.bmp");
    fs::create_directory(m_dir / "taken.bmp" / "inside");
    saved = BmpWriter::SaveFile((m_dir / "taken.bmp").string(), bitmap->Pixels());
    EXPECT_FALSE(saved.Ok());
    // Unlike the other failures, this one only has to give some reason; the wording is left open.
    EXPECT_FALSE(saved.Message().empty());
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"taken.bmp"});

    // An empty buffer must be refused without a file being created, so the listing below is
    // unchanged.
    saved = BmpWriter::SaveFile((m_dir / "none.bmp").string(), PixelBuffer{});
    EXPECT_FALSE(saved.Ok());
    EXPECT_EQ(saved.Message(), "no picture to save");
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"taken.bmp"});
}

TEST_F(BmpWriterTest, ReadOnlyDirectoryIsRefused)
{
    // Root may write into a folder without write permission, so the save would succeed and the
    // test would prove nothing.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: directory permissions do not apply";
    }
    const fs::path dir = m_dir / "locked";
    fs::create_directory(dir);
    // Read and execute stay on so that is_empty can still list the folder; only creating entries
    // is forbidden.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    const auto bitmap = Bitmap::Create(3, 3);
    const Status saved = BmpWriter::SaveFile((dir / "out.bmp").string(), bitmap->Pixels());
    EXPECT_FALSE(saved.Ok());
    EXPECT_EQ(saved.Message(), "cannot create file: permission denied");
    EXPECT_TRUE(fs::is_empty(dir));
    fs::permissions(dir, fs::perms::owner_all);
}

}  // namespace
