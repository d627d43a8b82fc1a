// The avif codec: the suite every reference codec passes, its quantizer mapping, and
// checks against libavif's own tools (avifenc, avifdec; Debian's libavif-bin) where
// they are installed, with ImageMagick's convert to pass PNG files to and from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "adapters/libavif/AvifCodec.h"
#include "tests/adapters/OutsideTool.h"
#include "tests/adapters/ReferenceCodecSuite.h"

INSTANTIATE_TYPED_TEST_SUITE_P(Avif, ReferenceCodecSuite, AvifCodec);

namespace {

using namespace ReferenceCodecTesting;

TEST(AvifCodec, QuantizerFollowsQualityOverLibaomsRange) {
    const std::pair<std::int32_t, int> table[] = {{100, 0}, {99, 1}, {90, 6}, {75, 16}, {50, 32}, {25, 47}, {2, 62}, {1, 62}};
    for (const auto& [quality, quantizer] : table) EXPECT_EQ(AvifCodec::Quantizer(quality), quantizer) << quality;
    EXPECT_EQ(AvifCodec().Knob(75), "quantizer 16");
}

// A file for a larger picture than expected is refused by libavif's size limits before
// it allocates; a smaller one by our check after the header.
TEST(AvifCodec, SizeLimitsRefuseOtherPictures) {
    if (!AvifCodec::Available()) GTEST_SKIP() << "built without libavif";
    const auto picture = Scene(40, 24);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(Succeeded(AvifCodec().Encode(picture->Pixels(), 50, 1, &file)));
    Bitmap smaller(39, 24);
    const std::string limit = AvifCodec().Decode(file.data(), file.size(), 1, smaller.Pixels()).Message();
    EXPECT_NE(limit.find("dimensions are too large [40x24]"), std::string::npos) << limit;
    Bitmap larger(41, 24);
    EXPECT_EQ(AvifCodec().Decode(file.data(), file.size(), 1, larger.Pixels()).Message(),
              "AVIF: the picture is 40 x 24, not 41 x 24");
}

class AvifCodecTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!AvifCodec::Available()) GTEST_SKIP() << "built without libavif";
        for (const char* tool : {"avifenc", "avifdec", "convert"})
            if (OutsideTool::Find(tool).empty()) GTEST_SKIP() << tool << " is not installed (libavif-bin, imagemagick)";
        ASSERT_TRUE(folder_.Ok());
    }
    // A PNG file of `picture` for avifenc, which reads no PPM.
    std::string Png(const Bitmap& picture, const std::string& name) {
        OutsideTool::WritePpm(folder_ / (name + ".ppm"), picture.Pixels());
        EXPECT_TRUE(OutsideTool::Run("convert '" + folder_ / (name + ".ppm") + "' '" + folder_ / (name + ".png") + "'"));
        return folder_ / (name + ".png");
    }
    // avifdec's decoding of `file`, as 8-bit samples.
    std::unique_ptr<Bitmap> ToolDecode(const std::vector<std::uint8_t>& file, const std::string& name) {
        OutsideTool::WriteBytes(folder_ / (name + ".avif"), file);
        if (!OutsideTool::Run("avifdec -d 8 '" + folder_ / (name + ".avif") + "' '" + folder_ / (name + "_d.png") + "'") ||
            !OutsideTool::Run("convert '" + folder_ / (name + "_d.png") + "' -depth 8 '" + folder_ / (name + "_d.ppm") + "'"))
            return nullptr;
        return OutsideTool::ReadPpm(folder_ / (name + "_d.ppm"));
    }
    OutsideTool::Folder folder_;
};

// avifenc at the same settings (libaom, speed 6, one thread, 4:4:4, full range, its
// default BT.601 matrix) makes the same file.
TEST_F(AvifCodecTools, SameBytesAsAvifenc) {
    const auto picture = Scene(96, 64);
    const std::string png = Png(*picture, "scene");
    for (const std::int32_t quality : {20, 60, 95}) {
        std::vector<std::uint8_t> ours;
        ASSERT_TRUE(Succeeded(AvifCodec().Encode(picture->Pixels(), quality, 4, &ours)));
        const std::string q = std::to_string(AvifCodec::Quantizer(quality));
        const std::string out = folder_ / OutsideTool::Numbered("tool", quality) + ".avif";
        ASSERT_TRUE(OutsideTool::Run("avifenc -j 1 -s 6 -c aom -y 444 -r full --min " + q + " --max " + q + " '" + png +
                                     "' '" + out + "'"));
        const std::vector<std::uint8_t> tool = OutsideTool::ReadBytes(out);
        EXPECT_EQ(ours, tool) << "q" << quality << ": " << ours.size() << " bytes, avifenc " << tool.size();
    }
}

// avifdec reads our files into the pixels we decode, give or take a rounding.
TEST_F(AvifCodecTools, AvifdecDecodesOurFilesAlike) {
    for (const auto& size : {std::pair{96, 64}, {17, 9}}) {
        const auto picture = Scene(size.first, size.second);
        const RoundTrip trip = Code(AvifCodec(), *picture, 50, 2);
        const auto tool = ToolDecode(trip.file, "ours");
        ASSERT_NE(tool, nullptr);
        ASSERT_EQ(tool->Width(), size.first);
        ASSERT_EQ(tool->Height(), size.second);
        int most = 0;
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < 3 * size.first; ++x)
                most = std::max(most, std::abs(tool->Pixels().Pixel(0, y)[x] - trip.decoded->Pixels().Pixel(0, y)[x]));
        // avifdec turns YCbCr into RGB with libyuv's integer tables, which round some
        // samples the other way from libavif's own conversion that we take.
        EXPECT_LE(most, 1) << size.first << "x" << size.second;
    }
}

// Files avifenc makes with other settings: 4:2:0 decodes (upsampled) close to the
// picture; 10-bit samples are refused with their depth.
TEST_F(AvifCodecTools, OtherFilesFromAvifenc) {
    const auto picture = Scene(48, 32);
    const std::string png = Png(*picture, "scene");
    Bitmap decoded(48, 32);
    ASSERT_TRUE(OutsideTool::Run("avifenc -s 8 -y 420 --min 10 --max 10 '" + png + "' '" + folder_ / "s420.avif" + "'"));
    const std::vector<std::uint8_t> subsampled = OutsideTool::ReadBytes(folder_ / "s420.avif");
    ASSERT_TRUE(Succeeded(AvifCodec().Decode(subsampled.data(), subsampled.size(), 2, decoded.Pixels())));
    EXPECT_GT(Psnr(picture->Pixels(), decoded.Pixels()), 25.0);
    ASSERT_TRUE(OutsideTool::Run("avifenc -s 8 -d 10 '" + png + "' '" + folder_ / "s10.avif" + "'"));
    const std::vector<std::uint8_t> deep = OutsideTool::ReadBytes(folder_ / "s10.avif");
    EXPECT_EQ(AvifCodec().Decode(deep.data(), deep.size(), 2, decoded.Pixels()).Message(),
              "AVIF: 10-bit samples, not 8-bit");
}

}  // namespace
