// The j2k codec: the suite every reference codec passes, its bit rates, the header
// checks made before OpenJPEG reads a file, and checks against OpenJPEG's own tools
// (opj_compress, opj_decompress; Debian's libopenjp2-tools) where they are installed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "adapters/openjpeg/J2kCodec.h"
#include "tests/adapters/OutsideTool.h"
#include "tests/adapters/ReferenceCodecSuite.h"

INSTANTIATE_TYPED_TEST_SUITE_P(J2k, ReferenceCodecSuite, J2kCodec);

namespace {

using namespace ReferenceCodecTesting;

TEST(J2kCodec, BitRateIsLogSpacedFromQuality) {
    EXPECT_NEAR(J2kCodec::BitsPerPixel(1), 0.05, 1e-12);
    EXPECT_NEAR(J2kCodec::BitsPerPixel(100), 8.0, 1e-12);
    EXPECT_NEAR(J2kCodec::Ratio(100), 3.0, 1e-12);
    // Equal steps of quality, equal factors of rate.
    const double step = J2kCodec::BitsPerPixel(51) / J2kCodec::BitsPerPixel(50);
    EXPECT_NEAR(step, std::pow(160.0, 1.0 / 99.0), 1e-12);
    EXPECT_NEAR(J2kCodec::BitsPerPixel(11) / J2kCodec::BitsPerPixel(1), std::pow(step, 10), 1e-9);
    EXPECT_EQ(J2kCodec().Knob(100), "ratio 3.00 (8.000 bpp)");
}

// OpenJPEG's rate allocation keeps the file at or just below the bytes asked for.
TEST(J2kCodec, FileSizeFollowsTheBitRate) {
    if (!J2kCodec::Available()) GTEST_SKIP() << "built without OpenJPEG";
    const auto picture = Scene(256, 192);
    for (const std::int32_t quality : {30, 50, 70, 90}) {
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(Succeeded(J2kCodec().Encode(picture->Pixels(), quality, 2, &file)));
        const double target = J2kCodec::BitsPerPixel(quality) * 256 * 192 / 8;
        EXPECT_LE(file.size(), target * 1.01) << "q" << quality;
        EXPECT_GE(file.size(), target * 0.9) << "q" << quality;
    }
}

void Put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Codestreams that are well formed but not a picture this codec reads, each refused
// from its size marker (SIZ) with what it holds.
TEST(J2kCodec, RefusesOtherSamplesFromTheHeader) {
    if (!J2kCodec::Available()) GTEST_SKIP() << "built without OpenJPEG";
    const auto picture = Scene(130, 70);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(Succeeded(J2kCodec().Encode(picture->Pixels(), 60, 1, &file)));
    // SOC, then SIZ: marker, length, capabilities, the picture's and tiles' corners
    // and sizes from byte 8, the component count at 40, each component's three bytes
    // from 42.
    ASSERT_EQ(file[2], 0xFF);
    ASSERT_EQ(file[3], 0x51);
    struct Case {
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {42, {0x0B}, "component 0 has 12-bit unsigned samples, not 8-bit unsigned"},
        {45, {0x87}, "component 1 has 8-bit signed samples, not 8-bit unsigned"},
        {49, {2}, "component 2 is subsampled"},
        {41, {4}, "4 components, not 3 (red, green, blue)"},
        {24, {0, 0, 0, 16, 0, 0, 0, 16}, "the picture is cut into 45 tiles, more than this codec reads"},
        {8, {0, 0, 0, 131}, "the picture is 131 x 70, not 130 x 70"},
        {16, {0, 0, 0, 200}, "the size marker is damaged"},
    };
    Bitmap out(130, 70);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> changed = file;
        std::copy(c.bytes.begin(), c.bytes.end(), changed.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(J2kCodec().Decode(changed.data(), changed.size(), 1, out.Pixels()).Message(),
                  std::string("JPEG 2000: ") + c.reason);
    }
    // Tiles of 64 x 64 pixels, 6 here, pass the check (and the data, made for one
    // tile, then fails).
    std::vector<std::uint8_t> tiled = file;
    Put32(tiled, 24, 64);
    Put32(tiled, 28, 64);
    Bitmap small(130, 70);
    EXPECT_NE(J2kCodec().Decode(tiled.data(), tiled.size(), 1, small.Pixels()).Message(),
              "JPEG 2000: the picture is cut into 6 tiles, more than this codec reads");
}

class J2kCodecTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!J2kCodec::Available()) GTEST_SKIP() << "built without OpenJPEG";
        for (const char* tool : {"opj_compress", "opj_decompress"})
            if (OutsideTool::Find(tool).empty()) GTEST_SKIP() << tool << " is not installed (libopenjp2-tools)";
        ASSERT_TRUE(folder_.Ok());
    }
    OutsideTool::Folder folder_;
};

// opj_compress at the same settings (-I for the 9/7 wavelet, its colour transform on
// by default for three components, the ratio, the resolutions) writes our bytes, and
// opj_decompress decodes them to our pixels.
TEST_F(J2kCodecTools, SameBytesAsOpjCompressAndPixelsAsOpjDecompress) {
    for (const auto& size : {std::pair{200, 150}, {17, 9}}) {
        const auto picture = Scene(size.first, size.second);
        const std::string ppm = folder_ / "scene.ppm";
        OutsideTool::WritePpm(ppm, picture->Pixels());
        const int resolutions = size.first == 17 ? 4 : 6;  // the shorter side 9 halves three times
        for (const std::int32_t quality : {10, 50, 90}) {
            const RoundTrip trip = Code(J2kCodec(), *picture, quality, 3);
            const std::string name = folder_ / OutsideTool::Numbered("q", quality);
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.9g", static_cast<float>(J2kCodec::Ratio(quality)));
            ASSERT_TRUE(OutsideTool::Run("opj_compress -i '" + ppm + "' -o '" + name + "_tool.j2k' -I -r " + ratio +
                                         " -n " + std::to_string(resolutions)));
            const std::vector<std::uint8_t> tool = OutsideTool::ReadBytes(name + "_tool.j2k");
            EXPECT_EQ(trip.file, tool) << size.first << "x" << size.second << " q" << quality << ": "
                                       << trip.file.size() << " bytes, opj_compress " << tool.size();

            OutsideTool::WriteBytes(name + ".j2k", trip.file);
            ASSERT_TRUE(OutsideTool::Run("opj_decompress -i '" + name + ".j2k' -o '" + name + "_d.ppm'"));
            const auto decoded = OutsideTool::ReadPpm(name + "_d.ppm");
            ASSERT_NE(decoded, nullptr);
            EXPECT_TRUE(SamePixels(decoded->Pixels(), trip.decoded->Pixels())) << "q" << quality;
        }
    }
}

// A JP2 file of the same picture, the format's boxed form, is refused as such.
TEST_F(J2kCodecTools, RefusesJp2Files) {
    const auto picture = Scene(32, 32);
    OutsideTool::WritePpm(folder_ / "scene.ppm", picture->Pixels());
    ASSERT_TRUE(OutsideTool::Run("opj_compress -i '" + folder_ / "scene.ppm" + "' -o '" + folder_ / "s.jp2" + "' -I"));
    const std::vector<std::uint8_t> file = OutsideTool::ReadBytes(folder_ / "s.jp2");
    Bitmap out(32, 32);
    EXPECT_EQ(J2kCodec().Decode(file.data(), file.size(), 1, out.Pixels()).Message(),
              "JPEG 2000: a JP2 file, not a raw codestream");
}

}  // namespace
