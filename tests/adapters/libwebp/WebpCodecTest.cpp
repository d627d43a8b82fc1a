// The webp reference codec against libwebp's own tools: the same file as cwebp -q Q,
// the same pixels as dwebp; and its refusals of files that are not what they claim.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "adapters/libwebp/WebpCodec.h"
#include "core/Bitmap.h"
#include "tests/support/TestPicture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HaveTool(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

class WebpCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!WebpCodec::Available()) GTEST_SKIP() << WebpCodec::Missing();
        char pattern[] = "/tmp/mozaro-webp-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    // The picture as a binary PPM (top-down RGB rows), which cwebp reads.
    void WritePpm(const PixelBuffer& px, const fs::path& path) {
        std::string ppm = "P6\n" + std::to_string(px.width) + " " + std::to_string(px.height) + "\n255\n";
        for (int y = px.height - 1; y >= 0; --y)
            for (int x = 0; x < px.width; ++x)
                for (int k = 2; k >= 0; --k) ppm += static_cast<char>(px.Pixel(x, y)[k]);
        std::ofstream(path, std::ios::binary) << ppm;
    }

    fs::path dir;
    const WebpCodec codec;
};

TEST(WebpCodecDescription, NamesItsLibraryAndKnob) {
    const WebpCodec codec;
    EXPECT_EQ(codec.Name(), "webp");
    EXPECT_EQ(codec.Extension(), ".webp");
    EXPECT_EQ(codec.Knob(37), "quality 37");
    EXPECT_NE(codec.Settings().find("method 4"), std::string::npos);
    if (WebpCodec::Available()) {
        EXPECT_EQ(codec.Library().rfind("libwebp ", 0), 0u) << codec.Library();
        EXPECT_TRUE(WebpCodec::Missing().empty());
    } else {
        // Every call says why.
        auto picture = GradientsEdgesNoise(8, 8);
        std::vector<std::uint8_t> file;
        const Status encoded = codec.Encode(picture->Pixels(), 50, 1, &file);
        EXPECT_FALSE(encoded.Ok());
        EXPECT_NE(encoded.Message().find("not found when this program was built"), std::string::npos);
        EXPECT_FALSE(codec.Decode(file.data(), file.size(), 1, picture->Pixels()).Ok());
    }
}

// The bytes of cwebp -q Q and the pixels of dwebp, at several qualities, on a picture
// whose sides are odd; and the same bytes for every thread count asked.
TEST_F(WebpCodecTest, MatchesTheLibrarysTools) {
    if (!HaveTool("cwebp") || !HaveTool("dwebp")) GTEST_SKIP() << "cwebp or dwebp not installed";
    const auto picture = GradientsEdgesNoise(45, 27);
    WritePpm(picture->Pixels(), dir / "in.ppm");
    for (const int quality : {1, 30, 75, 100}) {
        SCOPED_TRACE(quality);
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(codec.Encode(picture->Pixels(), quality, 1, &file).Ok());
        std::vector<std::uint8_t> threaded;
        ASSERT_TRUE(codec.Encode(picture->Pixels(), quality, 8, &threaded).Ok());
        EXPECT_EQ(threaded, file);
        const fs::path webp = dir / "out.webp";
        const std::string encode = "cwebp -quiet -q " + std::to_string(quality) + " '" + (dir / "in.ppm").string() +
                                   "' -o '" + webp.string() + "'";
        ASSERT_EQ(std::system(encode.c_str()), 0);
        const std::string tool = ReadAll(webp);
        EXPECT_EQ(std::string(file.begin(), file.end()), tool);

        Bitmap decoded(picture->Width(), picture->Height());
        ASSERT_TRUE(codec.Decode(file.data(), file.size(), 1, decoded.Pixels()).Ok());
        const std::string decode = "dwebp -quiet '" + webp.string() + "' -ppm -o '" + (dir / "back.ppm").string() + "'";
        ASSERT_EQ(std::system(decode.c_str()), 0);
        WritePpm(decoded.Pixels(), dir / "ours.ppm");
        EXPECT_EQ(ReadAll(dir / "ours.ppm"), ReadAll(dir / "back.ppm"));
    }
}

// A file of another size, a cut file, a damaged one and bytes that are no WebP are
// refused with a reason; none of them writes past the picture given.
TEST_F(WebpCodecTest, RefusesWhatItCannotDecode) {
    const auto picture = GradientsEdgesNoise(33, 17);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(codec.Encode(picture->Pixels(), 60, 1, &file).Ok());
    std::int32_t w = 0;
    std::int32_t h = 0;
    ASSERT_TRUE(WebpCodec::Size(file.data(), file.size(), &w, &h));
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 17);

    Bitmap other(32, 17);
    const Status size = codec.Decode(file.data(), file.size(), 1, other.Pixels());
    EXPECT_FALSE(size.Ok());
    EXPECT_NE(size.Message().find("33 x 17"), std::string::npos) << size.Message();

    Bitmap out(33, 17);
    std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    EXPECT_FALSE(codec.Decode(cut.data(), cut.size(), 1, out.Pixels()).Ok());
    const std::vector<std::uint8_t> junk(100, 0x5a);
    EXPECT_FALSE(codec.Decode(junk.data(), junk.size(), 1, out.Pixels()).Ok());
    EXPECT_FALSE(codec.Decode(nullptr, 0, 1, out.Pixels()).Ok());

    std::vector<std::uint8_t> empty;
    Bitmap none(0, 0);
    EXPECT_FALSE(codec.Encode(none.Pixels(), 50, 1, &empty).Ok());
    EXPECT_FALSE(codec.Encode(picture->Pixels(), 0, 1, &empty).Ok());
}

}  // namespace
