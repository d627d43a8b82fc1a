/*
 * Tests the two JPEG codecs that Make knows by name. One test covers names, settings and refusals,
 * and runs in part even in a build without the library. The other encodes generated pictures and
 * holds files and pixels against the cjpeg and djpeg programs, skipping itself when they or the
 * library are absent. Pictures, scratch files and comparisons come from JpegTools.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "JpegTools.h"
#include "adapters/libjpeg/JpegCodec.h"

using namespace JpegTools;

namespace {

TEST(JpegCodecTest, NamesAndSettings) {
    const auto jpeg = JpegCodec::Make("jpeg");
    const auto jpeg420 = JpegCodec::Make("jpeg420");
    ASSERT_TRUE(jpeg && jpeg420);
    EXPECT_FALSE(JpegCodec::Make("jpeg422"));
    EXPECT_EQ(JpegCodec::Names(), (std::vector<std::string>{"jpeg", "jpeg420"}));
    EXPECT_EQ(jpeg->Name(), "jpeg");
    EXPECT_EQ(jpeg420->Name(), "jpeg420");
    EXPECT_EQ(jpeg->Knob(75), "quality 75");
    EXPECT_EQ(jpeg->Extension(), ".jpg");
    EXPECT_NE(jpeg->Settings().find("-sample 1x1"), std::string::npos);
    EXPECT_NE(jpeg420->Settings().find("4:2:0"), std::string::npos);
    // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
    // version open.
    EXPECT_EQ(jpeg->Library().rfind("libjpeg-turbo ", 0), 0u);
    const auto picture = Picture(8, 8);
    std::vector<std::uint8_t> file;
    // Without the library Encode reports just that, so the checks below, which expect other
    // results from the codec, are left out.
    if (!JpegCodec::Available()) {
        EXPECT_NE(jpeg->Encode(picture->Pixels(), 50, 1, &file).Message().find("not available in this build"),
                  std::string::npos);
        return;
    }
    EXPECT_FALSE(jpeg->Encode(PixelBuffer{}, 50, 1, &file).Ok());
    EXPECT_FALSE(jpeg->Encode(picture->Pixels(), 0, 1, &file).Ok());
    const std::uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_EQ(jpeg->Decode(junk, sizeof junk, 1, picture->Pixels()).Message(), "not a JPEG file");
}

// The codecs' bytes are cjpeg's for the same pixels as a PPM file, at qualities on both
// sides of 25 (where tables pass 8 bits) and at both ends; every thread count gives
// them; decoding gives djpeg's pixels.
TEST(JpegCodecTest, BytesAreCjpegsAndPixelsDjpegs) {
    if (!JpegCodec::Available()) GTEST_SKIP() << "built without libjpeg-turbo";
    if (!HaveTools()) GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
    Folder folder;
    // 45 x 31 is a multiple of neither 8 nor 16, so the padding of edge blocks is compared too; 16
    // x 16 is exactly one 4:2:0 unit.
    for (const auto& [w, h] : {std::pair{45, 31}, {16, 16}, {1, 1}}) {
        const auto picture = Picture(w, h);
        WritePpm(folder.Path("in.ppm"), picture->Pixels());
        for (const char* name : {"jpeg", "jpeg420"}) {
            const auto codec = JpegCodec::Make(name);
            for (int q : {1, 10, 24, 25, 50, 75, 90, 100}) {
                SCOPED_TRACE(std::string(name) + " q" + std::to_string(q) + " " + std::to_string(w));
                std::vector<std::uint8_t> file;
                ASSERT_TRUE(codec->Encode(picture->Pixels(), q, 1, &file).Ok());
                // cjpeg subsamples colour to 4:2:0 by default, so only the full-resolution codec
                // needs the option.
                const std::string sample = std::string(name) == "jpeg" ? " -sample 1x1" : "";
                ASSERT_TRUE(Shell("cjpeg -quality " + std::to_string(q) + sample + " -optimize -outfile " +
                                folder.Path("cjpeg.jpg") + " " + folder.Path("in.ppm")));
                // Compared inside EXPECT_TRUE, so a mismatch does not list the files' bytes.
                EXPECT_TRUE(file == ReadBytes(folder.Path("cjpeg.jpg")));
                std::vector<std::uint8_t> threaded;
                ASSERT_TRUE(codec->Encode(picture->Pixels(), q, 8, &threaded).Ok());
                EXPECT_TRUE(threaded == file);
                Bitmap decoded(w, h);
                ASSERT_TRUE(codec->Decode(file.data(), file.size(), 1, decoded.Pixels()).Ok());
                // djpeg gets the same bytes our decoder read, so a difference here comes from
                // decoding alone.
                const auto expected = Djpeg(folder, file);
                ASSERT_TRUE(expected);
                EXPECT_EQ(Difference(decoded.Pixels(), expected->Pixels()), "");
            }
        }
    }
}

}  // namespace
