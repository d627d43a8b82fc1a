// The jxl codec: the suite every reference codec passes, the distance cjxl 0.7 takes
// for a quality, and checks against libjxl's own tools (cjxl, djxl; Debian's
// libjxl-tools) where they are installed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "adapters/libjxl/JxlCodec.h"
#include "tests/adapters/OutsideTool.h"
#include "tests/adapters/ReferenceCodecSuite.h"

INSTANTIATE_TYPED_TEST_SUITE_P(Jxl, ReferenceCodecSuite, JxlCodec);

namespace {

using namespace ReferenceCodecTesting;

// The distances cjxl 0.7 prints with -v for -q Q (its "d6.592"), or the library's
// bounds where cjxl codes losslessly (100) or refuses (1..4).
TEST(JxlCodec, DistanceIsCjxls) {
    const std::pair<std::int32_t, double> table[] = {{100, 0.1},  {99, 0.19}, {90, 1.0},   {50, 4.6},  {30, 6.4},
                                                     {29, 6.592}, {10, 12.65}, {5, 22.025}, {4, 25.0}, {1, 25.0}};
    for (const auto& [quality, distance] : table) EXPECT_NEAR(JxlCodec::Distance(quality), distance, 5e-4) << quality;
    EXPECT_EQ(JxlCodec().Knob(29), "distance 6.592");
}

void PutBox(std::vector<std::uint8_t>& file, const char* type, const std::vector<std::uint8_t>& body) {
    const std::uint32_t size = static_cast<std::uint32_t>(8 + body.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(size >> (24 - 8 * i)));
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), body.begin(), body.end());
}

// Our bare codestream wrapped in the format's container (signature, file type and
// codestream boxes) decodes alike; cut short inside the codestream box, it fails
// (libjxl calls that damaged: the box says more bytes than there are).
TEST(JxlCodec, DecodesItsCodestreamInAContainer) {
    if (!JxlCodec::Available()) GTEST_SKIP() << "built without libjxl";
    const auto picture = Scene(33, 20);
    const RoundTrip bare = Code(JxlCodec(), *picture, 70, 1);
    std::vector<std::uint8_t> boxed;
    PutBox(boxed, "JXL ", {0x0D, 0x0A, 0x87, 0x0A});
    PutBox(boxed, "ftyp", {'j', 'x', 'l', ' ', 0, 0, 0, 0, 'j', 'x', 'l', ' '});
    PutBox(boxed, "jxlc", bare.file);
    Bitmap decoded(33, 20);
    ASSERT_TRUE(Succeeded(JxlCodec().Decode(boxed.data(), boxed.size(), 2, decoded.Pixels())));
    EXPECT_TRUE(SamePixels(decoded.Pixels(), bare.decoded->Pixels()));
    EXPECT_TRUE(FailedWithReason(JxlCodec().Decode(boxed.data(), boxed.size() - 10, 2, decoded.Pixels())));
}

class JxlCodecTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!JxlCodec::Available()) GTEST_SKIP() << "built without libjxl";
        for (const char* tool : {"cjxl", "djxl"})
            if (OutsideTool::Find(tool).empty()) GTEST_SKIP() << tool << " is not installed (libjxl-tools)";
        ASSERT_TRUE(folder_.Ok());
    }
    OutsideTool::Folder folder_;
};

// cjxl -q Q on the same samples as a PPM file (read as sRGB) writes our bytes, and
// djxl decodes them to our pixels; over more than one of libjxl's 256 x 256 groups.
TEST_F(JxlCodecTools, SameBytesAsCjxlAndPixelsAsDjxl) {
    for (const auto& size : {std::pair{300, 270}, {17, 9}}) {
        const auto picture = Scene(size.first, size.second);
        const std::string ppm = folder_ / "scene.ppm";
        OutsideTool::WritePpm(ppm, picture->Pixels());
        for (const std::int32_t quality : {15, 50, 90}) {
            const RoundTrip trip = Code(JxlCodec(), *picture, quality, 4);
            const std::string name = folder_ / OutsideTool::Numbered("q", quality);
            ASSERT_TRUE(OutsideTool::Run("cjxl '" + ppm + "' '" + name + "_tool.jxl' -q " + std::to_string(quality)));
            const std::vector<std::uint8_t> tool = OutsideTool::ReadBytes(name + "_tool.jxl");
            EXPECT_EQ(trip.file, tool) << "q" << quality << ": " << trip.file.size() << " bytes, cjxl " << tool.size();

            OutsideTool::WriteBytes(name + ".jxl", trip.file);
            ASSERT_TRUE(OutsideTool::Run("djxl '" + name + ".jxl' '" + name + "_d.ppm'"));
            const auto decoded = OutsideTool::ReadPpm(name + "_d.ppm");
            ASSERT_NE(decoded, nullptr);
            EXPECT_TRUE(SamePixels(decoded->Pixels(), trip.decoded->Pixels())) << "q" << quality;
        }
    }
}

// A file cjxl writes for a picture it codes losslessly decodes here too: another
// path through the decoder (modular), the same samples.
TEST_F(JxlCodecTools, DecodesCjxlsLosslessFile) {
    const auto picture = Scene(40, 30);
    OutsideTool::WritePpm(folder_ / "scene.ppm", picture->Pixels());
    ASSERT_TRUE(OutsideTool::Run("cjxl '" + folder_ / "scene.ppm" + "' '" + folder_ / "l.jxl" + "' -d 0"));
    const std::vector<std::uint8_t> file = OutsideTool::ReadBytes(folder_ / "l.jxl");
    Bitmap decoded(40, 30);
    ASSERT_TRUE(Succeeded(JxlCodec().Decode(file.data(), file.size(), 2, decoded.Pixels())));
    EXPECT_TRUE(SamePixels(decoded.Pixels(), picture->Pixels()));
}

}  // namespace
