// Every way the codecs can run (the scalar kernels, each vector width the processor
// has, one thread or several) must give the same bits as the codecs' steps as written,
// single-threaded: the same coefficients, the same planes and the same pixel bytes.
// This file: the wavelet codec, and the row sinks of both codecs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/BlockKernels.h"
#include "codec/block/BlockTables.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/CodecExecution.h"
#include "tests/codec/CodecPaths.h"

namespace {

using namespace CodecPaths;

template <class T>
class WaveletPathsTest : public PathTest<T> {};
TYPED_TEST_SUITE(WaveletPathsTest, Paths, PathNames);


TYPED_TEST(WaveletPathsTest, WaveletCodecGivesTheReferencePlanesAndPixels) {
    for (auto [w, h] : kSizes) {
        for (int quality : kQualities) {
            const int kind = quality == 50 ? 3 : (quality == 99 ? (w + h) % 3 : 0);
            const WaveletResult got = RunWavelet(w, h, kind, quality, 4, TypeParam::kSimd, TypeParam::kThreads);
            ASSERT_TRUE(got == AsWrittenWavelet(w, h, kind, quality, 4)) << w << "x" << h << " quality " << quality;
        }
    }
    // Other level counts, which take the steps as written on every path.
    for (int levels : {0, 1, 2, 3, 5, 6, 7}) {
        for (auto [w, h] : {std::pair{33, 47}, std::pair{130, 70}}) {
            const WaveletResult got = RunWavelet(w, h, 0, 30, levels, TypeParam::kSimd, TypeParam::kThreads);
            ASSERT_TRUE(got == AsWrittenWavelet(w, h, 0, 30, levels)) << w << "x" << h << " levels " << levels;
        }
    }
}

// Without planes (the runner's one wavelet step): the pixels of a fresh codec's first
// run, written in place or into another picture from an untouched source.
TYPED_TEST(WaveletPathsTest, WaveletRoundTripWithoutPlanesGivesTheFirstRunsPixels) {
    for (auto [w, h] : kSizes) {
        for (int quality : kQualities) {
            const int kind = quality == 50 ? 3 : (quality == 99 ? (w + h) % 3 : 0);
            const std::vector<std::uint8_t>& expected = AsWrittenWavelet(w, h, kind, quality, 4).pixels[0];
            const float threshold = CodecRun::ThresholdForQuality(quality);
            TestPicture inPlace = MakePicture(w, h, kind);
            CWaveletCodec::RoundTrip(inPlace.Buffer(), inPlace.Buffer(), threshold, TypeParam::kSimd,
                                     TypeParam::kThreads);
            ASSERT_TRUE(inPlace.Bytes() == expected) << w << "x" << h << " quality " << quality << " in place";
            const TestPicture source = MakePicture(w, h, kind);
            const std::vector<std::uint8_t> before = source.Bytes();
            TestPicture target = MakePicture(w, h, 1);
            CWaveletCodec::RoundTrip(source.Buffer(), target.Buffer(), threshold, TypeParam::kSimd,
                                     TypeParam::kThreads);
            ASSERT_TRUE(target.Bytes() == expected) << w << "x" << h << " quality " << quality << " from a copy";
            ASSERT_TRUE(source.Bytes() == before) << w << "x" << h << " quality " << quality;
        }
    }
}

// Into pixels other than the codec's own, as the lab session's planes go on from step
// to step and a sweep codes each quality into a picture of its own: the target gets
// the pixels of a fresh codec's pass in place, and the codec's own pixels stay as they
// were, also when the pass is the one that loads the planes.
TYPED_TEST(WaveletPathsTest, PassesIntoAnotherPictureGiveThePixelsOfAPassInPlace) {
    const CodecExecution::Settings execution{TypeParam::kSimd, TypeParam::kThreads};
    const int quality = 30;
    for (auto [w, h] : kSizes) {
        for (const auto load : {CWaveletCodec::Load::Now, CWaveletCodec::Load::WithFirstPass}) {
            const TestPicture source = MakePicture(w, h, 0);
            const std::vector<std::uint8_t> before = source.Bytes();
            CWaveletCodec codec(source.Buffer(), TypeParam::kSimd, TypeParam::kThreads, load);
            TestPicture target = MakePicture(w, h, 1);
            codec.CompressAndWriteBack(4, {CodecRun::ThresholdForQuality(quality), execution}, target.Buffer());
            const bool now = load == CWaveletCodec::Load::Now;
            ASSERT_TRUE(target.Bytes() == AsWrittenWavelet(w, h, 0, quality, 4).pixels[0])
                << w << "x" << h << " wavelet, loaded " << (now ? "at construction" : "by the pass");
            ASSERT_TRUE(source.Bytes() == before) << w << "x" << h << " wavelet";
        }
        const TestPicture source = MakePicture(w, h, 0);
        const std::vector<std::uint8_t> before = source.Bytes();
        CBlockCodec codec(source.Buffer());
        std::vector<FloatBlock> sums(codec.BlockCount() * 3);
        codec.ForwardSums(sums.data(), execution);
        TestPicture target = MakePicture(w, h, 1);
        codec.DecompressFromSums(sums.data(), {CodecRun::ScaleForQuality(quality), execution},
                                 {0, codec.BlockRows(), 0, codec.BlockCols()}, target.Buffer());
        ASSERT_TRUE(target.Bytes() == AsWrittenBlock(w, h, 0, quality).pixels[0]) << w << "x" << h << " block";
        ASSERT_TRUE(source.Bytes() == before) << w << "x" << h << " block";
    }
}

// Decompose, Threshold and Reconstruct called one by one, as measuring tools call them
// to see the thresholded decomposition, give the planes of Compress on every path.
TYPED_TEST(WaveletPathsTest, WaveletStepsOneByOneGiveTheCompressPlanes) {
    for (auto [w, h] : kSizes) {
        for (int quality : kQualities) {
            const int kind = quality == 50 ? 3 : 0;
            TestPicture picture = MakePicture(w, h, kind);
            CWaveletCodec whole(picture.Buffer(), TypeParam::kSimd, TypeParam::kThreads);
            whole.Compress(4, {CodecRun::ThresholdForQuality(quality), {TypeParam::kSimd, TypeParam::kThreads}});
            CWaveletCodec steps(picture.Buffer(), SimdPath::Plain, 1);
            std::vector<std::int32_t> temp(CWaveletCodec::TempSize(w, h));
            steps.Decompose(4, temp.data());
            // The planes side by side, on the threads of the path under test.
            CWaveletCodec sideBySide(picture.Buffer(), TypeParam::kSimd, TypeParam::kThreads);
            sideBySide.Decompose(4, TypeParam::kThreads);
            ASSERT_TRUE(Planes(sideBySide) == Planes(steps)) << w << "x" << h;
            steps.Threshold(4, whole.DetailThreshold());
            steps.Reconstruct(4, temp.data());
            ASSERT_TRUE(Planes(steps) == Planes(whole)) << w << "x" << h << " quality " << quality;
        }
    }
}

// What a pass tells its row sink: each memory row once, and only when its bytes are
// final. The sink copies each row as it hears of it; after the pass every copy must
// equal the row as left.
struct RowLog {
    explicit RowLog(const PixelBuffer& p)
        : pixels(p), copies(static_cast<std::size_t>(p.height)), times(copies.size()) {}
    RowSink Sink() {
        return RowSink{[](void* self, std::int32_t first, std::int32_t count) {
                           auto& log = *static_cast<RowLog*>(self);
                           std::lock_guard<std::mutex> lock(log.mutex);
                           for (std::int32_t y = first; y < first + count; ++y) {
                               const std::uint8_t* row = log.pixels.Pixel(0, y);
                               log.copies[y].assign(row, row + 3 * log.pixels.width);
                               ++log.times[y];
                           }
                       },
                       this};
    }
    void ExpectEveryRowOnceAsLeft(const char* what) const {
        for (std::int32_t y = 0; y < pixels.height; ++y) {
            ASSERT_EQ(times[y], 1) << what << ": row " << y;
            const std::uint8_t* row = pixels.Pixel(0, y);
            ASSERT_TRUE(std::equal(copies[y].begin(), copies[y].end(), row))
                << what << ": row " << y << " changed later";
        }
    }
    PixelBuffer pixels;
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> copies;
    std::vector<int> times;
};

TYPED_TEST(WaveletPathsTest, RowsAreReportedOnceWithTheirFinalBytes) {
    for (auto [w, h] : {std::pair{7, 5}, std::pair{33, 47}, std::pair{301, 43}, std::pair{64, 32}}) {
        TestPicture picture = MakePicture(w, h, 0);
        CBlockCodec block(picture.Buffer());
        const CodecExecution::Settings execution{TypeParam::kSimd, TypeParam::kThreads};
        RowLog blockRows(picture.Buffer());
        CodecRun::RunCosine(block, 30, execution, blockRows.Sink());
        blockRows.ExpectEveryRowOnceAsLeft("block");

        CWaveletCodec wavelet(picture.Buffer(), TypeParam::kSimd, TypeParam::kThreads);
        RowLog waveletRows(picture.Buffer());
        CodecRun::RunWavelet(wavelet, 30, execution, waveletRows.Sink());
        waveletRows.ExpectEveryRowOnceAsLeft("wavelet");
    }
}

}  // namespace
