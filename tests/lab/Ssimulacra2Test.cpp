// SSIMULACRA 2.1 against the published tool's scores (tests/data/ssimulacra2), its
// edge cases, and the same bits for every thread count and MOZARO_SIMD value.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "lab/Ssimulacra2.h"
#include "platform/bitmap/BmpReader.h"
#include "tests/lab/LabPicture.h"

namespace {

const std::string kDir = std::string(MOZARO_TESTDATA_DIR) + "/ssimulacra2/";

std::unique_ptr<Bitmap> Load(const std::string& name) {
    auto result = BmpReader::LoadFile(kDir + name);
    EXPECT_TRUE(result.bitmap) << name << ": " << result.status.Message();
    return std::move(result.bitmap);
}

struct KnownAnswer {
    std::string original, distorted;
    double score;
};

std::vector<KnownAnswer> KnownAnswers() {
    std::ifstream file(kDir + "scores.tsv");
    std::vector<KnownAnswer> answers;
    std::string line;
    std::getline(file, line);  // the heading
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        KnownAnswer a;
        if (fields >> a.original >> a.distorted >> a.score) answers.push_back(a);
    }
    return answers;
}

TEST(Ssimulacra2Test, AgreesWithThePublishedToolOnEveryPair) {
    const auto answers = KnownAnswers();
    ASSERT_GE(answers.size(), 4u);
    for (const KnownAnswer& a : answers) {
        const auto original = Load(a.original);
        const auto distorted = Load(a.distorted);
        ASSERT_TRUE(original && distorted);
        const auto score = Ssimulacra2::Score(original->Pixels(), distorted->Pixels());
        ASSERT_TRUE(score) << a.distorted;
        EXPECT_NEAR(*score, a.score, 0.02) << a.original << " / " << a.distorted;
        // It rounds where the tool rounds, so it agrees to the eight decimals printed.
        EXPECT_NEAR(*score, a.score, 1e-7) << a.original << " / " << a.distorted;
    }
}

// The published tool sees the top row first; a picture of odd height halves into
// different row pairs when turned upside down, so the known answer for the odd-sized
// crop only holds when the bottom-up memory rows are read the right way round.
TEST(Ssimulacra2Test, SeesThePictureTopRowFirst) {
    const auto original = Load("kp_odd.bmp");
    const auto distorted = Load("kp_odd_dct30.bmp");
    ASSERT_TRUE(original && distorted);
    const auto flip = [](const PixelBuffer& p) {
        auto out = std::make_unique<Bitmap>(p.width, p.height);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(out->Pixels().Pixel(0, y), p.Pixel(0, p.height - 1 - y), static_cast<std::size_t>(p.width) * 3);
        return out;
    };
    const double upright = *Ssimulacra2::Score(original->Pixels(), distorted->Pixels());
    const double turned = *Ssimulacra2::Score(flip(original->Pixels())->Pixels(), flip(distorted->Pixels())->Pixels());
    EXPECT_GT(std::fabs(upright - turned), 0.1) << "the test pair no longer tells the two ways apart";
}

TEST(Ssimulacra2Test, IdenticalPicturesScoreOneHundred) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{8, 8}, {64, 48}, {257, 130}}) {
        Bitmap a(w, h);
        LabPicture::FillScene(a);
        const auto result = Ssimulacra2::Measure(a.Pixels(), a.Pixels());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->score, 100.0) << w << "x" << h;
        for (const auto& scale : result->norms)
            for (const auto& channel : scale)
                for (const auto& map : channel) EXPECT_EQ(map[0] + map[1], 0.0);
    }
}

TEST(Ssimulacra2Test, SmallOrMismatchedPicturesHaveNoScoreAndTinyOnesAreFinite) {
    struct Case {
        int w, h;
        bool defined;
        int scales;
    };
    // A scale is made while the one before is at least 8 x 8: 8 x 8 gives 8 x 8 and 4 x 4.
    for (const Case c : {Case{7, 7, false, 0}, Case{7, 40, false, 0}, Case{40, 7, false, 0}, Case{8, 8, true, 2},
                         Case{9, 13, true, 2}, Case{17, 33, true, 3}, Case{300, 260, true, 6}}) {
        Bitmap a(c.w, c.h), b(c.w, c.h);
        LabPicture::FillPair(a, b, 3);
        const auto result = Ssimulacra2::Measure(a.Pixels(), b.Pixels());
        ASSERT_EQ(result.has_value(), c.defined) << c.w << "x" << c.h;
        if (!result) continue;
        EXPECT_EQ(result->scales, c.scales) << c.w << "x" << c.h;
        EXPECT_TRUE(std::isfinite(result->score)) << c.w << "x" << c.h;
        EXPECT_LT(result->score, 100.0) << c.w << "x" << c.h;
    }
    Bitmap a(20, 20), b(20, 21);
    EXPECT_FALSE(Ssimulacra2::Score(a.Pixels(), b.Pixels()));
}

// The maps' means are the scale-1:1 norms (to float rounding), and the score does not
// change when the maps are asked for.
TEST(Ssimulacra2Test, MapsHoldTheFullScaleErrors) {
    const auto original = Load("kp.bmp");
    const auto distorted = Load("kp_dct30.bmp");
    ASSERT_TRUE(original && distorted);
    Ssimulacra2::Maps maps;
    const auto with = Ssimulacra2::Measure(original->Pixels(), distorted->Pixels(), 3, &maps);
    const auto without = Ssimulacra2::Measure(original->Pixels(), distorted->Pixels(), 3);
    ASSERT_TRUE(with && without);
    EXPECT_EQ(with->score, without->score);
    ASSERT_EQ(maps.width, 384);
    ASSERT_EQ(maps.height, 256);
    for (int c = 0; c < 3; ++c)
        for (int m = 0; m < 3; ++m) {
            const auto& v = maps.values[c][m];
            ASSERT_EQ(v.size(), 384u * 256u);
            double sum = 0.0;
            for (float x : v) sum += x;
            const double mean = with->norms[0][c][m][0];
            EXPECT_NEAR(sum / static_cast<double>(v.size()), mean, 1e-6 * mean + 1e-12) << c << " " << m;
        }
}

bool SameBits(const Ssimulacra2::Result& a, const Ssimulacra2::Result& b) {
    return a.scales == b.scales && std::memcmp(&a.score, &b.score, sizeof a.score) == 0 &&
           std::memcmp(a.norms, b.norms, sizeof a.norms) == 0;
}

// Widths around the strips (32 pixels) and heights around the bands (32 rows), each
// for 1 to 15 threads and every MOZARO_SIMD value.
TEST(Ssimulacra2Test, SameBitsForEveryThreadCountAndPath) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{33, 200}, {130, 97}, {64, 31}}) {
        Bitmap a(w, h), b(w, h);
        LabPicture::FillPair(a, b, 7);
        Ssimulacra2::Maps firstMaps;
        const auto first = Ssimulacra2::Measure(a.Pixels(), b.Pixels(), 1, &firstMaps);
        ASSERT_TRUE(first);
        const char* old = std::getenv("MOZARO_SIMD");
        const std::string saved = old ? old : "";
        for (const char* simd : {"plain", "sse2", "avx2", "avx512"}) {
            setenv("MOZARO_SIMD", simd, 1);
            for (int threads : {1, 2, 3, 7, 15}) {
                Ssimulacra2::Maps maps;
                const auto r = Ssimulacra2::Measure(a.Pixels(), b.Pixels(), threads, &maps);
                ASSERT_TRUE(r);
                EXPECT_TRUE(SameBits(*first, *r)) << w << "x" << h << " " << simd << " " << threads;
                for (int c = 0; c < 3; ++c)
                    for (int m = 0; m < 3; ++m)
                        EXPECT_EQ(std::memcmp(maps.values[c][m].data(), firstMaps.values[c][m].data(),
                                              maps.values[c][m].size() * sizeof(float)),
                                  0)
                            << w << "x" << h << " " << simd << " " << threads;
            }
        }
        if (old) {
            setenv("MOZARO_SIMD", saved.c_str(), 1);
        } else {
            unsetenv("MOZARO_SIMD");
        }
    }
}

}  // namespace
