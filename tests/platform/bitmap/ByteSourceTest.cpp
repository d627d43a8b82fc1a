// ByteSource reads of a file: large reads are split among threads, and every range,
// on either side of the split size and across the parts' edges, must come back whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bitmap/ByteSource.h"
#include "tests/support/StatusAssert.h"

namespace {

class ByteSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mozaro-bytesource-XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        path = pattern;
        // 40 MiB + 12345 bytes of a pattern with no period near the split's sizes.
        bytes.resize((std::size_t{40} << 20) + 12345);
        std::uint32_t x = 2463534242u;
        for (auto& b : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<std::uint8_t>(x);
        }
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    void TearDown() override { std::remove(path.c_str()); }

    std::string path;
    std::vector<std::uint8_t> bytes;
};

TEST_F(ByteSourceTest, EveryRangeOfAFileComesBackWhole)
{
    ByteSource source;
    ASSERT_TRUE(Succeeded(source.OpenFile(path)));
    const std::uint64_t size = bytes.size();
    struct Range {
        std::uint64_t offset, count;
    };
    const Range ranges[] = {
        {0, 0},
        {0, 54},
        {7, (std::uint64_t{16} << 20) - 1},  // just below the split
        {54, std::uint64_t{16} << 20},       // the smallest split read
        {54, size - 54},                     // a picture's pixel block
        {0, size},
        {1, (std::uint64_t{24} << 20) + 3},  // parts of uneven length
    };
    for (const Range r : ranges) {
        std::vector<std::uint8_t> got(r.count + 1, 0xEE);
        ASSERT_TRUE(source.ReadAt(r.offset, got.data(), r.count)) << r.offset << "+" << r.count;
        EXPECT_TRUE(std::equal(got.begin(), got.end() - 1, bytes.begin() + static_cast<std::ptrdiff_t>(r.offset)))
            << r.offset << "+" << r.count;
        EXPECT_EQ(got.back(), 0xEE) << "wrote past the range " << r.offset << "+" << r.count;
    }
    std::vector<std::uint8_t> beyond(size);
    EXPECT_FALSE(source.ReadAt(1, beyond.data(), size));
}

// The file shrinks after it was opened: a large read fails instead of returning
// what a part did not read.
TEST_F(ByteSourceTest, ALargeReadOfAShrunkFileFails)
{
    ByteSource source;
    ASSERT_TRUE(Succeeded(source.OpenFile(path)));
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes.size() - 100)), 0);
    std::vector<std::uint8_t> got(bytes.size());
    EXPECT_FALSE(source.ReadAt(0, got.data(), bytes.size()));
}

}  // namespace
