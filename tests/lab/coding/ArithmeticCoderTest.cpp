#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lab/coding/ArithmeticDecoder.h"
#include "lab/coding/ArithmeticEncoder.h"

namespace {

// One coded decision: a context (or -1 for a run of equal bits) and its bits.
struct Step {
    int context;
    std::uint32_t bits;
    int count;
};

// Decisions whose chance of a 1 differs by context, from nearly never to nearly
// always, interleaved with runs of equal bits, as the coders mix them.
std::vector<Step> Steps(std::uint32_t seed, std::size_t n, double oneChance[8]) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Step> steps;
    for (std::size_t i = 0; i < n; ++i) {
        if (random() % 13 == 0) {
            const int count = static_cast<int>(random() % 17);
            steps.push_back({-1, static_cast<std::uint32_t>(random()) & ((1u << count) - 1), count});
        } else {
            const int c = static_cast<int>(random() % 8);
            steps.push_back({c, unit(random) < oneChance[c] ? 1u : 0u, 1});
        }
    }
    return steps;
}

std::vector<std::uint8_t> Encode(const std::vector<Step>& steps) {
    std::vector<std::uint8_t> out;
    ArithmeticEncoder encoder(out);
    BitContext contexts[8];
    for (const Step& s : steps) {
        if (s.context < 0) encoder.EncodeEqual(s.bits, s.count);
        else encoder.Encode(static_cast<int>(s.bits), contexts[s.context]);
    }
    encoder.Finish();
    return out;
}

// Decodes `steps`' decisions from `bytes`; true when every one comes back.
bool DecodesBack(const std::vector<std::uint8_t>& bytes, const std::vector<Step>& steps, bool* overrun) {
    ArithmeticDecoder decoder(bytes.data(), bytes.size());
    BitContext contexts[8];
    bool same = true;
    for (const Step& s : steps) {
        const std::uint32_t bits =
            s.context < 0 ? decoder.DecodeEqual(s.count) : static_cast<std::uint32_t>(decoder.Decode(contexts[s.context]));
        same = same && bits == s.bits;
    }
    *overrun = decoder.Overrun();
    return same;
}

}  // namespace

TEST(ArithmeticCoderTest, DecodesEveryMixOfDecisionsBackWithinItsBytes) {
    double skewed[8] = {0.0, 1.0, 0.001, 0.999, 0.5, 0.1, 0.9, 0.3};
    double extreme[8] = {0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        for (double* chances : {skewed, extreme}) {
            const std::vector<Step> steps = Steps(seed, 1 + seed * 997, chances);
            const std::vector<std::uint8_t> bytes = Encode(steps);
            bool overrun = true;
            EXPECT_TRUE(DecodesBack(bytes, steps, &overrun)) << "seed " << seed;
            EXPECT_FALSE(overrun) << "seed " << seed;
        }
    }
}

TEST(ArithmeticCoderTest, EmptyStreamAndStreamOfCertainties) {
    const std::vector<Step> none;
    bool overrun = true;
    EXPECT_TRUE(DecodesBack(Encode(none), none, &overrun));
    EXPECT_FALSE(overrun);

    // A million decisions the context soon predicts: the bytes stay few, and the long
    // runs of 0xFF or 0x00 the coder then makes exercise its carry.
    for (std::uint32_t bit : {0u, 1u}) {
        const std::vector<Step> steps(1000000, Step{0, bit, 1});
        const std::vector<std::uint8_t> bytes = Encode(steps);
        EXPECT_LT(bytes.size(), 1000000u / 8 / 50);
        EXPECT_TRUE(DecodesBack(bytes, steps, &overrun));
        EXPECT_FALSE(overrun);
    }
}

TEST(ArithmeticCoderTest, CostsCloseToTheEntropyOfSteadyDecisions) {
    // 200 000 decisions with P(1) = 0.05: entropy 0.2864 bits each.
    std::mt19937 random(7);
    std::vector<Step> steps;
    for (int i = 0; i < 200000; ++i) steps.push_back({0, random() % 1000 < 50 ? 1u : 0u, 1});
    const double bits = 8.0 * static_cast<double>(Encode(steps).size());
    EXPECT_LT(bits / 200000.0, 0.2864 * 1.04);
}

TEST(ArithmeticCoderTest, CutOrAlteredStreamsAreSeenOrStayInBounds) {
    double chances[8] = {0.2, 0.8, 0.5, 0.01, 0.99, 0.4, 0.6, 0.05};
    const std::vector<Step> steps = Steps(3, 50000, chances);
    const std::vector<std::uint8_t> bytes = Encode(steps);
    for (std::size_t keep : {std::size_t{0}, std::size_t{1}, bytes.size() / 2, bytes.size() - 5}) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        bool overrun = false;
        DecodesBack(cut, steps, &overrun);
        EXPECT_TRUE(overrun) << "kept " << keep << " of " << bytes.size();
    }
    std::vector<std::uint8_t> flipped = bytes;
    flipped[flipped.size() / 3] ^= 0x10;
    bool overrun = false;
    EXPECT_FALSE(DecodesBack(flipped, steps, &overrun));
}
