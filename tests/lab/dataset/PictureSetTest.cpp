// The pictures of files and folders: found by their first bytes, hidden ones and link
// loops passed over, sorted by name, hashed; and the parts of a set by hash.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "lab/dataset/PictureKind.h"
#include "lab/dataset/PictureSet.h"
#include "lab/dataset/Shard.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class PictureSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/mozaro-set-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST(PictureKindTest, FirstBytes) {
    const struct {
        std::string bytes;
        const char* kind;
    } cases[] = {
        {"BM tiny", "bmp"},
        {std::string("\x89PNG\r\n\x1a\n", 8), "png"},
        {std::string("\x89PNG\r\n\x1a", 7), nullptr},  // cut signature
        {"\xFF\xD8\xFF\xE0", "jpeg"},
        {"\xFF\xD8", nullptr},
        {"P6\n3 2\n255\n", "ppm"},
        {"P5 3 2 255 ", "pgm"},
        {"P3\n", nullptr},  // the text form is not read
        {"P6x", nullptr},
        {"B", nullptr},
        {"", nullptr},
        {"GIF89a", nullptr},
    };
    for (const auto& c : cases) {
        const char* got = PictureKind::Of(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(got ? std::string(got) : "none", c.kind ? std::string(c.kind) : "none") << c.bytes;
    }
}

TEST_F(PictureSetTest, FoldersSearchedByContentHiddenAndLoopsPassedOver) {
    Write(dir / "set/b.bmp", "BM tiny");
    Write(dir / "set/deep/er/a.picture", std::string("\x89PNG\r\n\x1a\n rest", 13));  // any name
    Write(dir / "set/deep/notes.txt", "BM is not enough? it is: this counts");        // first bytes only
    Write(dir / "set/deep/readme", "hello");
    Write(dir / "set/.hidden/c.bmp", "BM tiny");
    Write(dir / "set/deep/.d.bmp", "BM tiny");
    Write(dir / "single.jpg", "\xFF\xD8\xFF\xE0");
    fs::create_directory_symlink("..", dir / "set/deep/loop");  // back up: a loop
    fs::create_symlink("../b.bmp", dir / "set/deep/same.bmp");  // b.bmp a second time
    fs::create_symlink("missing", dir / "set/dangling");

    std::vector<PictureSet::Entry> pictures;
    std::vector<std::string> notes;
    const std::string set = (dir / "set").string();
    const std::string single = (dir / "single.jpg").string();
    ASSERT_TRUE(PictureSet::Collect({set + "/", single}, &pictures, &notes).Ok());
    std::vector<std::string> names;
    for (const auto& p : pictures) names.push_back(p.name + " " + p.kind);
    // Sorted by name; the single file named as given.
    const std::vector<std::string> expected = {single + " jpeg", "b.bmp bmp", "deep/er/a.picture png",
                                               "deep/notes.txt bmp"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(pictures[1].path, set + "/b.bmp");
    EXPECT_EQ(pictures[1].sha256, "aabbaa3a32552cd095d13d57e6d01d36d798e68e39064ca9c4f87fe202ac162f");
    // The loop, the second way to b.bmp and the dangling link are each noted.
    EXPECT_EQ(notes.size(), 3u);

    // A file argument must be a picture; a missing argument fails.
    EXPECT_FALSE(PictureSet::Collect({set + "/deep/readme"}, &pictures, &notes).Ok());
    EXPECT_FALSE(PictureSet::Collect({set + "/nothing"}, &pictures, &notes).Ok());
    // A hidden file named on purpose is taken.
    ASSERT_TRUE(PictureSet::Collect({set + "/.hidden/c.bmp"}, &pictures, &notes).Ok());
    EXPECT_EQ(pictures.size(), 1u);
}

TEST(ShardTest, PartsCoverTheSetOnceAndParse) {
    const std::vector<std::string> hashes = {
        "0000000000000000ff", "0000000000000001",
        "ffffffffffffffff00", "aabbaa3a32552cd095d13d57e6d01d36d798e68e39064ca9c4f87fe202ac162f",
        "123456789abcdef0",   "0000000000000005"};
    for (int n : {1, 2, 3, 7}) {
        for (const std::string& h : hashes) {
            int holders = 0;
            for (int k = 1; k <= n; ++k) holders += Shard{k, n}.Holds(h) ? 1 : 0;
            EXPECT_EQ(holders, 1) << h << " in " << n;
        }
    }
    // The first 16 hex digits as a number: 1 mod 2 is the second part, 5 mod 3 the third.
    EXPECT_TRUE((Shard{2, 2}.Holds("0000000000000001")));
    EXPECT_TRUE((Shard{3, 3}.Holds("0000000000000005")));
    Shard s;
    EXPECT_TRUE(Shard::Parse("3/4", &s));
    EXPECT_EQ(s.index, 3);
    EXPECT_EQ(s.count, 4);
    for (const char* bad : {"0/4", "5/4", "1/0", "4", "1/2/3", "a/2", "1 /2", "-1/2", "1/100001", ""})
        EXPECT_FALSE(Shard::Parse(bad, &s)) << bad;
}

}  // namespace
