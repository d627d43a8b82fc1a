// The coded file as a whole: every codec and coder, cut into segments of several
// heights, decodes to the codec's own pixels, and the bytes do not depend on the
// thread count or the vector path. (The segment coders and the command line have
// tests of their own; this is the container between them.)

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/WaveletTiles.h"
#include "core/CodecExecution.h"
#include "lab/coding/CodedFile.h"
#include "tests/codec/TestPicture.h"

namespace {

using Codec = CodedFile::Codec;
using Coder = CodedFile::Coder;

// The coder matters for the block codec only; EncodeWavelet is not given one. In the same way
// execution.simd reaches the block codec through its Run, while the wavelet branch uses just the
// thread count.
std::vector<std::uint8_t> EncodeWith(const PixelBuffer& picture, Codec codec, Coder coder, int quality,
                                     const CodecExecution::Settings& execution, std::int32_t segmentRows) {
    if (codec == Codec::Block) {
        const CBlockCodec blocks(picture);
        const CBlockCodec::Run run{CodecRun::ScaleForQuality(quality), execution};
        return CodedFile::EncodeBlock(
            picture.width, picture.height, coder, quality,
            [&](std::int32_t a, std::int32_t b, std::int16_t* out) { blocks.QuantisedRows(run, a, b, out); },
            execution.threads, segmentRows);
    }
    // The coefficients depend on this threshold, while the file is given the quality itself, which
    // Describe reports back.
    const float threshold = CodecRun::ThresholdForQuality(quality);
    return CodedFile::EncodeWavelet(
        picture.width, picture.height, quality,
        [&](std::int32_t a, std::int32_t b, std::int16_t* const planes[3], std::ptrdiff_t stride) {
            WaveletTiles::Coefficients(picture, threshold, a, b, planes, stride);
        },
        execution.threads, segmentRows);
}

// What the runner writes for the step.
std::vector<std::uint8_t> RunnerPixels(const TestPicture& picture, Codec codec, int quality) {
    TestPicture out(picture.Buffer().width, picture.Buffer().height);
    const CodecExecution::Settings execution = CodecExecution::FromEnvironment();
    if (codec == Codec::Block) {
        const PixelBuffer& in = picture.Buffer();
        for (std::int32_t y = 0; y < in.height; ++y)
            for (std::int32_t x = 0; x < in.width; ++x)
                for (int k = 0; k < 3; ++k) out.Pixel(x, y)[k] = in.Pixel(x, y)[k];
        // This codec leaves its result in the buffer it was built on, so the input is copied to
        // `out` first. The source picture has to stay as it was, because the later steps encode it
        // again.
        CBlockCodec blocks(out.Buffer());
        CodecRun::RunCosinePixels(blocks, quality, execution, {});
        return out.Bytes();
    }
    // Source and destination are separate here, so no copy is needed.
    CodecRun::RunWaveletOnce(picture.Buffer(), out.Buffer(), quality, execution.simd, execution.threads, {});
    return out.Bytes();
}

TEST(CodedFileTest, SegmentsOfEveryHeightDecodeToTheCodecsPixelsWithTheSameBytesOnEveryPath) {
    // The heights leave short last segments: 33 rows in segments of 16 end with a single row, and
    // 200 rows in segments of 48 end with 8. A height of 1 is less than any segment.
    struct Size {
        int w;
        int h;
    } sizes[] = {{1, 1}, {17, 33}, {100, 70}, {3, 200}, {64, 129}};
    // Block steps pair with Huffman or Arithmetic and wavelet steps with Context.
    struct Step {
        Codec codec;
        Coder coder;
        int quality;
    } steps[] = {{Codec::Block, Coder::Huffman, 1},     {Codec::Block, Coder::Huffman, 75},
                 {Codec::Block, Coder::Arithmetic, 99}, {Codec::Block, Coder::Arithmetic, 30},
                 {Codec::Wavelet, Coder::Context, 1},   {Codec::Wavelet, Coder::Context, 60},
                 {Codec::Wavelet, Coder::Context, 100}};
    const CodecExecution::Settings plain{CodecExecution::SimdPath::Plain, 1};
    // Differs from `plain` in the thread count and, where the environment offers one, in the
    // vector path.
    const CodecExecution::Settings widest{CodecExecution::SimdFromEnvironment(), 5};
    for (const Size& s : sizes) {
        TestPicture picture(s.w, s.h);
        picture.FillPattern(static_cast<std::uint32_t>(s.w * 31 + s.h));
        for (const Step& step : steps) {
            // Computed once per step, since the segment height must not change the pixels.
            const std::vector<std::uint8_t> expected = RunnerPixels(picture, step.codec, step.quality);
            for (std::int32_t rows : {16, 48, 0}) {
                const auto file = EncodeWith(picture.Buffer(), step.codec, step.coder, step.quality, plain, rows);
                EXPECT_EQ(file, EncodeWith(picture.Buffer(), step.codec, step.coder, step.quality, widest, rows))
                    << s.w << "x" << s.h << " rows " << rows;
                // Decode takes this description, so Describe has to succeed first.
                CodedFile::Description d;
                ASSERT_TRUE(CodedFile::Describe(file.data(), file.size(), &d).Ok());
                // HuffmanBytes takes no segment height, so its result can only be compared with a
                // file whose height was not set by the caller.
                if (step.coder == Coder::Huffman && rows == 0) {
                    const CBlockCodec blocks(picture.Buffer());
                    const CBlockCodec::Run run{CodecRun::ScaleForQuality(step.quality), plain};
                    EXPECT_EQ(CodedFile::HuffmanBytes(
                                  s.w, s.h,
                                  [&](std::int32_t a, std::int32_t b, std::int16_t* out) { blocks.QuantisedRows(run, a, b, out); },
                                  3),
                              file.size())
                        << s.w << "x" << s.h << " quality " << step.quality;
                }
                EXPECT_EQ(d.width, s.w);
                EXPECT_EQ(d.height, s.h);
                EXPECT_EQ(d.quality, step.quality);
                // Rounds up: 33 rows in segments of 16 give 48 / 16 = 3. The height is read from
                // the description because a requested 0 does not tell it.
                EXPECT_EQ(d.segments, (s.h + d.segmentRows - 1) / d.segmentRows);
                // The file was written with `plain`, so the second pass also shows that the
                // decoder's settings need not match the encoder's.
                for (const CodecExecution::Settings& how : {plain, widest}) {
                    TestPicture decoded(s.w, s.h);
                    ASSERT_TRUE(CodedFile::Decode(file.data(), file.size(), d, decoded.Buffer(), how).Ok());
                    EXPECT_TRUE(decoded.Bytes() == expected)
                        << s.w << "x" << s.h << " quality " << step.quality << " rows " << rows;
                }
            }
        }
    }
}

// The size from the counts alone is the coded file's, over segments of their own.
TEST(CodedFileTest, HuffmanBytesFromTheCountsAreTheFilesSize) {
    // Large enough for two segments at the default height, so the count has to be right across a
    // segment boundary.
    TestPicture picture(2048, 300);
    picture.FillPattern(5);
    const CBlockCodec blocks(picture.Buffer());
    for (int quality : {3, 50, 97}) {
        const CBlockCodec::Run run{CodecRun::ScaleForQuality(quality), CodecExecution::FromEnvironment()};
        // Holds references to `run` and `blocks`, which must outlive both calls below. Sharing it
        // gives the encoder and the counter the same coefficients.
        const CodedFile::BlockRows rows = [&](std::int32_t a, std::int32_t b, std::int16_t* out) {
            blocks.QuantisedRows(run, a, b, out);
        };
        const auto file = CodedFile::EncodeBlock(2048, 300, Coder::Huffman, quality, rows, 4);
        CodedFile::Description d;
        ASSERT_TRUE(CodedFile::Describe(file.data(), file.size(), &d).Ok());
        EXPECT_EQ(d.segments, 2);
        EXPECT_EQ(CodedFile::HuffmanBytes(2048, 300, rows, 4), file.size()) << "quality " << quality;
    }
}

TEST(CodedFileTest, SegmentHeightsFollowThePicturesShape) {
    struct Case {
        std::int32_t w;
        std::int32_t h;
        // Narrower pictures get taller segments: 6000 * 96, 3000 * 176 and 100 * 5248 are all
        // between 520000 and 580000 pixels. The heights are multiples of 16 and none is below 64.
        // In the last case the limit of 48 segments decides: 48 * 2096 covers 100000 rows, while
        // 48 * 2080 is 99840 and would fall short.
        std::int32_t rows;
    } cases[] = {{6000, 4000, 96}, {3000, 2000, 176}, {1, 1, 64}, {100000, 100, 64}, {100, 100000, 5248},
                 {8192, 100000, 2096}};
    for (const Case& c : cases) {
        const std::int32_t rows = CodedFile::SegmentRows(c.w, c.h);
        EXPECT_EQ(rows, c.rows) << c.w << "x" << c.h;
        // The segment count, rounded up, may reach 48 but not pass it.
        EXPECT_LE((c.h + rows - 1) / rows, 48);
    }
}

}  // namespace
