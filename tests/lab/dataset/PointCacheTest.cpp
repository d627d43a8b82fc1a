// The cache of points: what is put comes back for the same key only; a damaged or
// foreign file is a miss; no temporary file is left.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lab/dataset/PointCache.h"

namespace fs = std::filesystem;

TEST(PointCacheTest, KeptByKeyDamageIsAMiss) {
    char name[] = "/tmp/mozaro-cache-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path dir = fs::path(name) / "nested/cache";
    const PointCache cache(dir.string());
    ASSERT_TRUE(cache.Open().Ok());
    EXPECT_FALSE(cache.Get("key a"));
    ASSERT_TRUE(cache.Put("key a", "dct,10,1234,0.5").Ok());
    ASSERT_TRUE(cache.Put("key b", "").Ok());
    EXPECT_EQ(cache.Get("key a").value_or("?"), "dct,10,1234,0.5");
    EXPECT_EQ(cache.Get("key b").value_or("?"), "");
    EXPECT_FALSE(cache.Get("key c"));
    ASSERT_TRUE(cache.Put("key a", "replaced").Ok());
    EXPECT_EQ(cache.Get("key a").value_or("?"), "replaced");

    // Every file: two kept points, no temporary beside them. Cutting one short, or
    // putting another key's content in its place, makes it a miss.
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& f : files) EXPECT_NE(f.filename().string()[0], '.');
    for (const fs::path& f : files) fs::resize_file(f, fs::file_size(f) - 1);
    EXPECT_FALSE(cache.Get("key a"));
    EXPECT_FALSE(cache.Get("key b"));
    fs::remove_all(name);
}
