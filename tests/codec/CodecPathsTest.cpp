// Every way the codecs can run (the scalar kernels, each vector width the processor
// has, one thread or several) must give the same bits as the codecs' steps as written,
// single-threaded: the same coefficients, the same planes and the same pixel bytes.
// This file: the block codec; WaveletPathsTest.cpp: the wavelet codec and the
// row sinks of both.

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
class CodecPathsTest : public PathTest<T> {};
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

namespace {

// A coder's view of the block codec, band by band: QuantisedRows gives what Compress
// leaves, and DecompressRows of those whole numbers, into fresh pixels, what the round
// trip writes, however the block rows are cut into bands.
TYPED_TEST(CodecPathsTest, BandsOfWholeNumbersGiveTheCompressBitsAndTheRoundTripPixels) {
    for (auto [w, h] : kSizes) {
        for (int quality : {1, 50, 99}) {
            const int kind = quality == 50 ? (w + h) % 4 : 0;
            const BlockResult& reference = AsWrittenBlock(w, h, kind, quality);
            TestPicture picture = MakePicture(w, h, kind);
            CBlockCodec codec(picture.Buffer());
            const CBlockCodec::Run pass{CodecRun::ScaleForQuality(quality), {TypeParam::kSimd, TypeParam::kThreads}};
            const std::int32_t rows = codec.BlockRows();
            const std::size_t perRow = static_cast<std::size_t>(codec.BlockCols()) * 3 * 64;
            std::vector<std::int16_t> coefficients(perRow * static_cast<std::size_t>(rows));
            const std::int32_t cut = rows / 2;
            codec.QuantisedRows(pass, cut, rows, coefficients.data() + perRow * static_cast<std::size_t>(cut));
            codec.QuantisedRows(pass, 0, cut, coefficients.data());

            // Compress may store a quantised 0 as -0; compare values, not bits.
            std::size_t n = 0;
            for (int p = 0; p < 3; ++p)
                for (std::size_t b = 0; b < codec.BlockCount(); ++b)
                    for (int k = 0; k < 64; ++k, ++n) {
                        float expected;
                        std::memcpy(&expected, &reference.coefficients[0][n], sizeof expected);
                        ASSERT_EQ(expected, coefficients[(b * 3 + static_cast<std::size_t>(p)) * 64 + k])
                            << w << "x" << h << " quality " << quality << " plane " << p << " block " << b;
                    }

            TestPicture decoded(w, h);
            codec.DecompressRows(coefficients.data(), pass, 0, cut, decoded.Buffer());
            codec.DecompressRows(coefficients.data() + perRow * static_cast<std::size_t>(cut), pass, cut, rows,
                                 decoded.Buffer());
            ASSERT_TRUE(decoded.Bytes() == reference.pixels[0]) << w << "x" << h << " quality " << quality;
        }
    }
}

}  // namespace
