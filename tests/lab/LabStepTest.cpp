// The one step type: the command line's spelling read strictly, qualities clamped,
// and Text the exact inverse of Parse for every step there is.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lab/LabStep.h"

namespace {

using Codec = LabStep::Codec;

// Out-of-range numbers still parse: 0 and -40 become 1, while 900 and a 23-digit number become
// 100. A stray character, even a trailing blank, refuses the whole text.
TEST(LabStepTest, ParseReadsTheCommandLinesSpelling) {
    struct Case {
        // A std::string, not a char pointer, so that the entry built with length 6 keeps its NUL
        // as a sixth character.
        std::string text;
        std::optional<LabStep> step;
    } cases[] = {
        {"dct:50", LabStep{Codec::Cosine, 50}},
        {"wavelet:7", LabStep{Codec::Wavelet, 7}},
        {"dct:+5", LabStep{Codec::Cosine, 5}},
        {"dct:0", LabStep{Codec::Cosine, 1}},  // clamped, not refused
        {"wavelet:-40", LabStep{Codec::Wavelet, 1}},
        {"wavelet:900", LabStep{Codec::Wavelet, 100}},
        {"dct:99999999999999999999999", LabStep{Codec::Cosine, 100}},
        {"dct:0050", LabStep{Codec::Cosine, 50}},
        {"dct", std::nullopt},
        {"dct:", std::nullopt},
        {"dct50", std::nullopt},
        {":50", std::nullopt},
        {"DCT:50", std::nullopt},
        {"jpeg:50", std::nullopt},
        {"dct :50", std::nullopt},
        {"dct: 50", std::nullopt},
        {"dct:50 ", std::nullopt},
        {"dct:5x", std::nullopt},
        {"dct:0x10", std::nullopt},
        {"dct:5.0", std::nullopt},
        {"dct:50:1", std::nullopt},
        {std::string("dct:5\0", 6), std::nullopt},
        {"", std::nullopt},
    };
    // Comparing optionals checks refusal and value at once; the quotes make blanks visible in a
    // failure message.
    for (const Case& c : cases) EXPECT_EQ(LabStep::Parse(c.text), c.step) << "'" << c.text << "'";
}

TEST(LabStepTest, TextIsReadBackAsTheSameStep) {
    for (Codec codec : {Codec::Cosine, Codec::Wavelet}) {
        // Only qualities that clamping leaves alone: a step of 0 would be read back as 1.
        for (std::int32_t q = 1; q <= 100; ++q) {
            const LabStep step{codec, q};
            EXPECT_EQ(LabStep::Parse(step.Text()), step) << step.Text();
        }
    }
    // The round trip would also pass if both directions shared a wrong spelling, so literals pin
    // it.
    EXPECT_EQ(LabStep({Codec::Wavelet, 40}).Text(), "wavelet:40");
    EXPECT_EQ(LabStep({Codec::Cosine, 100}).Text(), "dct:100");
}

}  // namespace
