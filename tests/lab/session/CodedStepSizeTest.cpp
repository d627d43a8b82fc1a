#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CodecExecution.h"
#include "lab/coding/CodedFile.h"
#include "lab/session/CodedStepSize.h"
#include "lab/session/LabSession.h"
#include "tests/lab/session/LabPictures.h"

namespace {

using Codec = LabStep::Codec;

constexpr LabStep Dct(int q) { return LabStep{Codec::Cosine, q}; }
constexpr LabStep Wav(int q) { return LabStep{Codec::Wavelet, q}; }

std::string Trace(const std::vector<LabStep>& applied, const LabStep& trial) {
    std::string text = "steps:";
    for (const LabStep& s : applied) text.append(" ").append(s.Text());
    return text.append(" then ").append(trial.Text());
}

// On the picture as loaded a step's coded size is the size of the file --encode
// writes; 150 x 161 has partial blocks and tiles and three segments.
TEST(CodedStepSizeTest, OnThePictureAsLoadedIsTheEncodedFile) {
    auto picture = LabPictures::Pattern(150, 161, 4);
    LabSession session(LabPictures::Copy(picture->Pixels()));
    const CodecExecution::Settings execution = CodecExecution::FromEnvironment();
    for (const LabStep step : {Dct(1), Dct(50), Dct(99), Wav(1), Wav(40), Wav(100)}) {
        SCOPED_TRACE(step.Text());
        const bool block = step.codec == Codec::Cosine;
        const std::vector<std::uint8_t> file =
            CodedFile::Encode(picture->Pixels(), block ? CodedFile::Codec::Block : CodedFile::Codec::Wavelet,
                              block ? CodedFile::Coder::Huffman : CodedFile::Coder::Context, step.quality, execution);
        const CodedSize size = CodedStepSize::Of(session, step);
        ASSERT_TRUE(size.available);
        EXPECT_EQ(size.bytes, file.size());
        EXPECT_EQ(size.bpp, 8.0 * static_cast<double>(file.size()) / (150.0 * 161.0));
    }
    EXPECT_FALSE(CodedStepSize::Of(session, Dct(100)).available);  // no whole numbers to code
}

// After steps in force, a step's coded size is the one mozaro-cli --report gives for
// it after the same steps: a block step codes the current picture, a wavelet step the
// session's planes (as loaded after block steps, its own after wavelet steps), also
// after undo and redo.
TEST(CodedStepSizeTest, AfterStepsIsTheCommandLinesReport) {
    struct Case {
        std::vector<LabStep> applied;
        LabStep trial;
    };
    const Case cases[] = {
        {{Dct(30)}, Dct(60)},
        {{Dct(30)}, Wav(40)},
        {{Wav(20)}, Dct(10)},
        {{Dct(30), Wav(20)}, Wav(60)},
        {{Wav(90), Dct(40)}, Wav(5)},
    };
    auto picture = LabPictures::Pattern(83, 130, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(Trace(c.applied, c.trial));
        std::vector<LabStep> all = c.applied;
        all.push_back(c.trial);
        const std::vector<long long> expected = LabPictures::CliReportBytes(picture->Pixels(), all);
        ASSERT_EQ(expected.size(), all.size());
        LabSession session(LabPictures::Copy(picture->Pixels()));
        for (const LabStep& s : c.applied) ASSERT_TRUE(session.Apply(s));
        const CodedSize size = CodedStepSize::Of(session, c.trial);
        ASSERT_EQ(size.available, expected.back() >= 0);
        if (size.available) {
            EXPECT_EQ(static_cast<long long>(size.bytes), expected.back());
        }
        // The same state reached again by undo and redo gives the same size.
        ASSERT_TRUE(session.Undo());
        ASSERT_TRUE(session.Redo());
        EXPECT_EQ(CodedStepSize::Of(session, c.trial).bytes, size.bytes);
    }
}

}  // namespace
