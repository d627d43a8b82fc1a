// Every way the codecs can run (the scalar kernels, each vector width the processor
// has, one thread or several) must give the same bits as the codecs' steps as written,
// single-threaded: the same coefficients, the same planes and the same pixel bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/BlockKernels.h"
#include "codec/block/BlockTables.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/CodecExecution.h"
#include "tests/core/SimdPaths.h"
#include "tests/codec/TestPicture.h"

namespace {

using CodecExecution::SimdPath;

constexpr int kManyThreads = 5;  // odd, so rows and bands split unevenly

using Paths = SimdPaths::All<kManyThreads>;
using PathNames = SimdPaths::Names;

// Sizes: a single pixel, partial blocks and tiles on either edge, whole blocks and
// tiles, a few hundred pixels wide.
const std::pair<int, int> kSizes[] = {{1, 1},   {7, 5},   {8, 8},   {9, 9},    {17, 3},  {3, 17},
                                      {16, 16}, {33, 47}, {64, 32}, {100, 16}, {301, 43}};
const int kQualities[] = {1, 50, 99, 100};

// A picture of the given size and kind: 0 the test pattern, 1 noise, 2 flat grey,
// 3 grey with slight noise (plain samples there pass the threshold test too, so only
// the low band keeps them), 4 grey with noise of an amplitude that changes from block
// to block (its sums spread across the edge between 0 and +-1 of every quantisation
// step).
TestPicture MakePicture(int w, int h, int kind) {
    TestPicture picture(w, h);
    if (kind == 0) {
        picture.FillPattern(static_cast<std::uint32_t>(w * 1000 + h));
    } else if (kind == 1) {
        std::mt19937 random(static_cast<std::uint32_t>(w + 7 * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) picture.Pixel(x, y)[k] = static_cast<std::uint8_t>(random());
    } else if (kind == 2) {
        picture.Fill(128, 128, 128);
    } else if (kind == 4) {
        std::mt19937 random(static_cast<std::uint32_t>(w * h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int amplitude = 1 + ((y / 8) * 13 + (x / 8) * 7) % 48;
                for (int k = 0; k < 3; ++k) {
                    const int noise = static_cast<int>(random() % (2 * amplitude + 1)) - amplitude;
                    picture.Pixel(x, y)[k] = static_cast<std::uint8_t>(128 + noise);
                }
            }
        }
    } else {
        std::mt19937 random(static_cast<std::uint32_t>(3 * w + h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) picture.Pixel(x, y)[k] = static_cast<std::uint8_t>(126 + random() % 5);
    }
    return picture;
}

std::vector<std::uint32_t> CoefficientBits(const CBlockCodec& codec) {
    const std::size_t n = codec.BlockCount() * 64;
    std::vector<std::uint32_t> bits(n * 3);
    std::memcpy(bits.data(), codec.Blocks(0)[0].m_data, n * sizeof(float));
    std::memcpy(bits.data() + n, codec.Blocks(1)[0].m_data, n * sizeof(float));
    std::memcpy(bits.data() + 2 * n, codec.Blocks(2)[0].m_data, n * sizeof(float));
    return bits;
}

// What one block-codec path leaves: coefficients after each Compress and Decompress,
// and the pixel memory (guards and row padding included) after each run. Two runs,
// so that the second starts from a picture with the first's losses.
struct BlockResult {
    std::vector<std::vector<std::uint32_t>> coefficients;
    std::vector<std::vector<std::uint8_t>> pixels;
    bool operator==(const BlockResult&) const = default;
};

// `simd` empty: the loops as written.
BlockResult RunBlock(int w, int h, int kind, int quality, std::optional<SimdPath> simd, int threads) {
    TestPicture picture = MakePicture(w, h, kind);
    CBlockCodec codec(picture.Buffer());
    const CBlockCodec::Run pass{CodecRun::ScaleForQuality(quality), {simd.value_or(SimdPath::Plain), threads}};
    BlockResult result;
    for (int run = 0; run < 2; ++run) {
        simd ? codec.Compress(pass) : codec.CompressAsWritten(pass);
        result.coefficients.push_back(CoefficientBits(codec));
        simd ? codec.Decompress(pass) : codec.DecompressAsWritten(pass);
        result.coefficients.push_back(CoefficientBits(codec));
        result.pixels.push_back(picture.Bytes());
    }
    return result;
}

// The results of the loops as written, single-threaded, computed once for all paths.
const BlockResult& AsWrittenBlock(int w, int h, int kind, int quality) {
    static std::map<std::tuple<int, int, int, int>, BlockResult> cache;
    const auto key = std::make_tuple(w, h, kind, quality);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, RunBlock(w, h, kind, quality, std::nullopt, 1)).first;
    return it->second;
}

// What one wavelet path leaves (its loading included): the planes after each Compress and the pixel memory
// after each WriteBack, over three runs (a lower quality, then the same again, which
// changes nothing, then one with the planes pushed far beyond 0..255). Before the later
// runs the pixels are overwritten, as a block-codec step in between would: every run
// must write all of them. A path under test loads its planes in its first, fused,
// pass; the second run compresses and writes back as two passes, the third as one.
struct WaveletResult {
    std::vector<std::vector<std::int32_t>> planes;
    std::vector<std::vector<std::uint8_t>> pixels;
    bool operator==(const WaveletResult&) const = default;
};

std::vector<std::int32_t> Planes(const CWaveletCodec& codec) {
    const std::size_t n = static_cast<std::size_t>(codec.Width()) * codec.Height();
    const std::int32_t* const* planes = codec.Planes();
    std::vector<std::int32_t> all(planes[0], planes[0] + n);
    all.insert(all.end(), planes[1], planes[1] + n);
    all.insert(all.end(), planes[2], planes[2] + n);
    return all;
}

// `simd` empty: the steps as written.
WaveletResult RunWavelet(int w, int h, int kind, int quality, int levels, std::optional<SimdPath> simd, int threads) {
    TestPicture picture = MakePicture(w, h, kind);
    // A path under test loads its planes in its first pass, from the pixels.
    CWaveletCodec codec(picture.Buffer(), simd.value_or(SimdPath::Plain), threads,
                        simd ? CWaveletCodec::Load::WithFirstPass : CWaveletCodec::Load::Now);
    WaveletResult result;
    for (int run = 0; run < 3; ++run) {
        if (run == 2) {
            // Samples up to about 2^28: the three planes' sums then exceed what the
            // vector kernels add in 32 bits, and those tiles take the 64-bit way.
            std::mt19937 random(static_cast<std::uint32_t>(w * h));
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < w * h; i += 3)
                    codec.Planes()[k][i] = static_cast<std::int32_t>(random() % (1u << 29)) - (1 << 28);
        }
        if (run > 0) picture.Fill(static_cast<std::uint8_t>(run), 7, 250);
        const CodecExecution::Settings execution{simd.value_or(SimdPath::Plain), threads};
        const CWaveletCodec::Run pass{CodecRun::ThresholdForQuality(run == 0 ? quality : quality / 2 + 1), execution};
        if (!simd) {
            codec.CompressAsWritten(levels, pass.threshold);
            result.planes.push_back(Planes(codec));
            codec.WriteBack(execution);
        } else if (run == 1) {
            codec.Compress(levels, pass);
            result.planes.push_back(Planes(codec));
            codec.WriteBack(execution);
        } else {
            codec.CompressAndWriteBack(levels, pass);
            result.planes.push_back(Planes(codec));
        }
        result.pixels.push_back(picture.Bytes());
    }
    return result;
}

const WaveletResult& AsWrittenWavelet(int w, int h, int kind, int quality, int levels) {
    static std::map<std::tuple<int, int, int, int, int>, WaveletResult> cache;
    const auto key = std::make_tuple(w, h, kind, quality, levels);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, RunWavelet(w, h, kind, quality, levels, std::nullopt, 1)).first;
    return it->second;
}

template <class T>
class CodecPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CodecExecution::Supported(T::kSimd)) {
            GTEST_SKIP() << CodecExecution::Name(T::kSimd) << " is not available on this processor";
        }
    }
};

TYPED_TEST_SUITE(CodecPathsTest, Paths, PathNames);

TYPED_TEST(CodecPathsTest, BlockCodecGivesTheReferenceBits) {
    for (auto [w, h] : kSizes) {
        for (int quality : kQualities) {
            const int kind = quality == 50 ? (w + h) % 4 : 0;
            const BlockResult got = RunBlock(w, h, kind, quality, TypeParam::kSimd, TypeParam::kThreads);
            ASSERT_TRUE(got == AsWrittenBlock(w, h, kind, quality))
                << w << "x" << h << " quality " << quality << " kind " << kind;
        }
    }
}

TYPED_TEST(CodecPathsTest, WaveletCodecGivesTheReferencePlanesAndPixels) {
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
TYPED_TEST(CodecPathsTest, WaveletRoundTripWithoutPlanesGivesTheFirstRunsPixels) {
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
TYPED_TEST(CodecPathsTest, PassesIntoAnotherPictureGiveThePixelsOfAPassInPlace) {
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

// Every quality on blocks whose sums lie on both sides of the quantisation's edge
// between 0 and +-1: the coefficients the kernels take to be 0 from an estimate of
// their sums are exactly those the loops as written quantise to 0.
TYPED_TEST(CodecPathsTest, SumsNearTheEdgeOfZeroQuantiseAsWritten) {
    for (int quality = 1; quality < 100; ++quality) {
        const BlockResult got = RunBlock(64, 48, 4, quality, TypeParam::kSimd, TypeParam::kThreads);
        ASSERT_TRUE(got == AsWrittenBlock(64, 48, 4, quality)) << "quality " << quality;
    }
}

// The one-pass round trip (each block inverted right after its forward sums, as the
// program runs a step) leaves the coefficient blocks dequantised and the pixels
// exactly as Compress then Decompress do: twice over, so that the second run starts
// from the first's losses. Through the stack (RoundTrip, as the command-line runner
// runs a step) the pixels are the same and the storage keeps its zeros.
TYPED_TEST(CodecPathsTest, OnePassRoundTripGivesTheTwoPassBits) {
    for (auto [w, h] : kSizes) {
        for (int quality : kQualities) {
            const int kind = quality == 50 ? (w + h) % 4 : 0;
            const BlockResult& reference = AsWrittenBlock(w, h, kind, quality);
            for (const bool store : {true, false}) {
                TestPicture picture = MakePicture(w, h, kind);
                CBlockCodec codec(picture.Buffer());
                const CBlockCodec::Run pass{CodecRun::ScaleForQuality(quality),
                                            {TypeParam::kSimd, TypeParam::kThreads}};
                const std::vector<std::uint32_t> untouched = CoefficientBits(codec);
                for (int run = 0; run < 2; ++run) {
                    if (store) {
                        codec.CompressAndDecompress(pass);
                    } else {
                        codec.RoundTrip(pass);
                    }
                    ASSERT_TRUE(CoefficientBits(codec) == (store ? reference.coefficients[2 * run + 1] : untouched))
                        << w << "x" << h << " quality " << quality << " run " << run << " store " << store;
                    ASSERT_TRUE(picture.Bytes() == reference.pixels[run])
                        << w << "x" << h << " quality " << quality << " run " << run << " store " << store;
                }
            }
        }
    }
}

// The forward pass in two halves (sums once, then the quantisation at each scale), as
// a sweep over qualities runs it: every quality's coefficients and pixels equal a
// fresh Compress and Decompress of the picture.
TYPED_TEST(CodecPathsTest, ForwardSumsThenQuantiseGiveTheCompressBits) {
    for (auto [w, h] : kSizes) {
        TestPicture picture = MakePicture(w, h, 0);
        CBlockCodec codec(picture.Buffer());
        const CodecExecution::Settings execution{TypeParam::kSimd, TypeParam::kThreads};
        std::vector<FloatBlock> sums(codec.BlockCount() * 3);
        codec.ForwardSums(sums.data(), execution);
        for (int quality : kQualities) {
            const CBlockCodec::Run pass{CodecRun::ScaleForQuality(quality), execution};
            codec.QuantiseSums(sums.data(), pass);
            const BlockResult& fresh = AsWrittenBlock(w, h, 0, quality);
            ASSERT_TRUE(CoefficientBits(codec) == fresh.coefficients[0]) << w << "x" << h << " quality " << quality;
            codec.Decompress(pass);
            ASSERT_TRUE(picture.Bytes() == fresh.pixels[0]) << w << "x" << h << " quality " << quality;

            // Straight from the sums into other pictures: the whole grid gives the fresh
            // pixels; a part (every block row but the first, the right half of the
            // block columns) gives them there and leaves every other pixel alone.
            const std::int32_t rows = codec.BlockRows();
            const std::int32_t cols = codec.BlockCols();
            const CBlockCodec::BlockRange ranges[] = {{0, rows, 0, cols}, {1, rows, cols / 2, cols}};
            for (const CBlockCodec::BlockRange& range : ranges) {
                TestPicture target = MakePicture(w, h, 1);
                TestPicture expected = MakePicture(w, h, 1);
                for (std::int32_t y = 8 * range.rowBegin; y < h; ++y)
                    for (std::int32_t x = 8 * range.colBegin; x < w; ++x)
                        std::copy_n(picture.Pixel(x, y), 3, expected.Pixel(x, y));
                CBlockCodec direct(target.Buffer());
                direct.DecompressFromSums(sums.data(), pass, range, target.Buffer());
                ASSERT_TRUE(target.Bytes() == expected.Bytes())
                    << w << "x" << h << " quality " << quality << " from block row " << range.rowBegin;
            }
        }
    }
}

// Decompose, Threshold and Reconstruct called one by one, as measuring tools call them
// to see the thresholded decomposition, give the planes of Compress on every path.
TYPED_TEST(CodecPathsTest, WaveletStepsOneByOneGiveTheCompressPlanes) {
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

TYPED_TEST(CodecPathsTest, RowsAreReportedOnceWithTheirFinalBytes) {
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

// The inverse kernels leave out terms whose coefficient is 0. The output blocks of a
// kernel must equal, bit for bit and the sign of every zero included, the sums with
// every term added, as the plain loops add them.
TYPED_TEST(CodecPathsTest, SkippingZeroTermsLeavesEveryOutputBit) {
    const BlockKernels* kernels = KernelsFor(TypeParam::kSimd);
    FillCosTable();
    std::mt19937 random(11);
    for (int trial = 0; trial < 60; ++trial) {
        const bool empty = trial % 8 == 1;  // all coefficients 0: every term is skipped
        const float scale = trial % 4 == 0 ? 0.0f : CodecRun::ScaleForQuality(1 + trial % 99);
        BlockPassConstants constants{};
        constants.unquantised = scale == 0.0f;
        float coefficients[3][64];
        for (int p = 0; p < 3; ++p) {
            for (int k = 0; k < 64; ++k) {
                const std::int32_t step = p == 0 ? g_lumQuant[k] : g_chromQuant[k];
                constants.stepTimesScale[p == 0 ? 0 : 1][k] = static_cast<double>(step) * static_cast<double>(scale);
                // Mostly zeros, so that zero terms come before, between and after the
                // others; the rest small whole numbers, or for scale 0 fractions.
                const bool zero = random() % 4 != 0 || empty;
                float value = static_cast<float>(static_cast<int>(random() % 21) - 10);
                if (scale == 0.0f) value *= 0.37f;
                coefficients[p][k] = zero ? 0.0f : value;
            }
        }
        // Expected: dequantise, then every term, in order, as CBlockCodec's plain loops.
        float expected[3][64];
        float dequantised[3][64];
        for (int p = 0; p < 3; ++p) {
            for (int k = 0; k < 64; ++k) {
                dequantised[p][k] = constants.unquantised
                                        ? coefficients[p][k]
                                        : static_cast<float>(constants.stepTimesScale[p == 0 ? 0 : 1][k] *
                                                             static_cast<double>(coefficients[p][k]));
            }
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) {
                    float acc = 0.0f;
                    for (int u = 0; u < 8; ++u)
                        for (int v = 0; v < 8; ++v) {
                            const double term = static_cast<double>(dequantised[p][8 * u + v]) *
                                                g_cosTable[(2 * r + 1) * u] *
                                                static_cast<double>(g_cosTable[(2 * c + 1) * v]) * TransformC(u) *
                                                static_cast<double>(TransformC(v)) * 0.25;
                            acc = static_cast<float>(static_cast<double>(acc) + term);
                        }
                    expected[p][8 * r + c] = acc;
                }
        }
        float output[3][64];
        float* in[3] = {coefficients[0], coefficients[1], coefficients[2]};
        float* out[3] = {output[0], output[1], output[2]};
        kernels->inverseSamples(KernelTables(), constants, in, out);
        for (int p = 0; p < 3; ++p) {
            ASSERT_EQ(0, std::memcmp(in[p], dequantised[p], sizeof dequantised[p])) << "trial " << trial;
            ASSERT_EQ(0, std::memcmp(output[p], expected[p], sizeof expected[p]))
                << "trial " << trial << " plane " << p;
            if (empty) {
                // The sums of +0 and -0 terms are +0, never -0.
                for (int i = 0; i < 64; ++i) ASSERT_FALSE(std::signbit(output[p][i])) << "sample " << i;
            }
        }
    }
}

}  // namespace
