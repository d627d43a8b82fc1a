// The streamed save writes the file BmpWriter::SaveFile writes, however the rows are
// reported, and leaves nothing when it is not finished.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/bitmap/BmpStreamWriter.h"
#include "platform/bitmap/BmpWriter.h"
#include "tests/support/StatusAssert.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folders to save into: the temporary folder, and a folder in memory (tmpfs)
// where there is one, since a save with copy threads maps the file only there.
std::vector<fs::path> SaveFolders(const std::string& name)
{
    std::vector<fs::path> folders{fs::temp_directory_path()};
    struct statfs where {};
    if (::statfs("/dev/shm", &where) == 0 && where.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0 &&
        fs::temp_directory_path() != "/dev/shm") {
        folders.emplace_back("/dev/shm");
    }
    for (fs::path& folder : folders) {
        folder /= "mozaro-bmpstream-" + std::to_string(::getpid()) + "-" + name;
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    return folders;
}

class BmpStreamWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders = SaveFolders(::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir = folders.front();
    }
    void TearDown() override
    {
        for (const fs::path& folder : folders) fs::remove_all(folder);
    }
    std::vector<fs::path> folders;
    fs::path dir;
};

// How a pass reports its rows.
enum class Order { None, InOrder, Reversed, ThreadsAtRandom };

void Report(BmpStreamWriter& writer, std::int32_t height, Order order)
{
    if (order == Order::InOrder) {
        for (std::int32_t y = 0; y < height; y += 8) writer.RowsReady(y, std::min(8, height - y));
    } else if (order == Order::Reversed) {
        for (std::int32_t y = (height - 1) / 8 * 8; y >= 0; y -= 8) writer.RowsReady(y, std::min(8, height - y));
    } else if (order == Order::ThreadsAtRandom) {
        // Runs of 1 to 16 rows, shuffled, reported from four threads at once.
        std::vector<std::pair<std::int32_t, std::int32_t>> runs;
        std::mt19937 random(static_cast<std::uint32_t>(height));
        for (std::int32_t y = 0; y < height;) {
            const std::int32_t n = std::min<std::int32_t>(1 + static_cast<std::int32_t>(random() % 16), height - y);
            runs.emplace_back(y, n);
            y += n;
        }
        std::shuffle(runs.begin(), runs.end(), random);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (std::size_t i = t; i < runs.size(); i += 4) writer.RowsReady(runs[i].first, runs[i].second);
            });
        }
        for (auto& thread : threads) thread.join();
    }
}

TEST_F(BmpStreamWriterTest, WritesTheFileSaveFileWritesInAnyReportOrder)
{
    struct Case {
        std::int32_t width, height;
        std::size_t extraStride;  // a borrowed buffer wider than the file's rows
        Order order;
    };
    const Case cases[] = {
        {1, 1, 0, Order::None},
        {5, 3, 0, Order::InOrder},
        {64, 40, 0, Order::Reversed},
        {33, 257, 0, Order::ThreadsAtRandom},
        {33, 257, 12, Order::ThreadsAtRandom},
        {300, 20, 4, Order::InOrder},
        {2000, 1500, 0, Order::ThreadsAtRandom},  // 9 MB: many pages, rows mapped and written side by side
    };
    for (const Case c : cases) {
        const std::size_t stride = PixelBuffer::StrideFor(c.width) + c.extraStride;
        // Junk everywhere, padding included: the file's padding must still be zero.
        std::vector<std::uint8_t> memory(stride * static_cast<std::size_t>(c.height));
        std::mt19937 random(static_cast<std::uint32_t>(c.width * 1000 + c.height));
        for (auto& b : memory) b = static_cast<std::uint8_t>(random());
        const PixelBuffer pixels{memory.data(), c.width, c.height, stride};

        ASSERT_TRUE(Succeeded(BmpWriter::SaveFile((dir / "expected.bmp").string(), pixels)));
        const std::vector<std::uint8_t> expected = ReadAll(dir / "expected.bmp");
        // Written by the writer thread alone, or mapped and copied by the reporters.
        // (A new file each time, so that each run starts from nothing.)
        for (const fs::path& folder : folders) {
            for (const int copyThreads : {1, 4}) {
                const fs::path path = folder / "streamed.bmp";
                fs::remove(path);
                {
                    BmpStreamWriter writer;
                    ASSERT_TRUE(Succeeded(writer.Open(path.string(), pixels, copyThreads)));
                    Report(writer, c.height, c.order);
                    ASSERT_TRUE(Succeeded(writer.Finish()));
                }
                EXPECT_EQ(ReadAll(path), expected)
                    << c.width << "x" << c.height << " in " << folder << ", " << copyThreads << " copy threads";
            }
        }
    }
}

TEST_F(BmpStreamWriterTest, AnUnfinishedOrRefusedSaveLeavesNothing)
{
    std::vector<std::uint8_t> memory(PixelBuffer::StrideFor(50) * 50, 7);
    const PixelBuffer pixels{memory.data(), 50, 50, PixelBuffer::StrideFor(50)};
    for (const fs::path& folder : folders) {
        for (const int copyThreads : {1, 4}) {
            {
                BmpStreamWriter writer;
                ASSERT_TRUE(Succeeded(writer.Open((folder / "out.bmp").string(), pixels, copyThreads)));
                writer.RowsReady(0, 30);  // the pass fails after 30 rows
            }
            EXPECT_TRUE(fs::is_empty(folder)) << folder << ", " << copyThreads << " copy threads";
        }
    }

    BmpStreamWriter folder;
    fs::create_directory(dir / "folder");
    const Status opened = folder.Open((dir / "folder").string(), pixels);
    EXPECT_FALSE(opened.Ok());
    EXPECT_FALSE(opened.Message().empty());
}

// A FIFO cannot take bytes back: a save into one that is never finished writes
// nothing into it, and a finished one writes the whole file.
TEST_F(BmpStreamWriterTest, AFifoGetsNothingUnlessTheSaveFinishes)
{
    std::vector<std::uint8_t> memory(PixelBuffer::StrideFor(40) * 30, 9);  // fits a pipe's buffer
    const PixelBuffer pixels{memory.data(), 40, 30, PixelBuffer::StrideFor(40)};
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto readAll = [](int fd) {
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[4096];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + got);
        return bytes;
    };
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile((dir / "expected.bmp").string(), pixels)));
    for (bool finish : {false, true}) {
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // a reader, so the FIFO is not refused
        ASSERT_GE(reader, 0);
        {
            BmpStreamWriter writer;
            ASSERT_TRUE(Succeeded(writer.Open(fifo.string(), pixels)));
            writer.RowsReady(0, 30);
            if (finish) {
                ASSERT_TRUE(Succeeded(writer.Finish()));
            }
        }
        fcntl(reader, F_SETFL, 0);
        const std::vector<std::uint8_t> got = readAll(reader);  // to the end: the writer has closed it
        close(reader);
        EXPECT_EQ(got, finish ? ReadAll(dir / "expected.bmp") : std::vector<std::uint8_t>{}) << "finish " << finish;
    }
}

}  // namespace
