#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "lab/RateEstimate.h"
#include "lab/session/BlockRateTally.h"
#include "lab/session/LabMeasures.h"
#include "lab/session/LabSession.h"
#include "lab/session/PreviewRun.h"
#include "tests/lab/session/LabPictures.h"

namespace {

using Codec = LabStep::Codec;
using RegionCoding::Rect;

constexpr LabStep Dct(int q) { return LabStep{Codec::Cosine, q}; }
constexpr LabStep Wav(int q) { return LabStep{Codec::Wavelet, q}; }

struct PreviewCase {
    const char* name;
    int width;
    int height;
    std::vector<LabStep> applied;  // steps already in the session
    LabStep trial;                 // the step the live result shows
    Rect visible;                  // memory coordinates, not aligned
};

// Sizes with partial blocks and tiles on the right and top, bands of the rest cut by
// the visible part, and wavelet steps after block steps (the wavelet starts from its
// own planes) and after wavelet steps (planes beyond 0..255).
const PreviewCase kCases[] = {
    {"small_dct", 70, 45, {}, Dct(50), {10, 5, 30, 20}},
    {"small_wavelet", 70, 45, {}, Wav(40), {10, 5, 30, 20}},
    {"dct_after_dct_top_right", 150, 300, {Dct(30), Dct(80)}, Dct(10), {100, 250, 60, 60}},
    {"wavelet_after_wavelet", 150, 300, {Wav(20), Wav(60)}, Wav(5), {3, 130, 17, 1}},
    {"wavelet_after_dct", 83, 161, {Dct(20)}, Wav(70), {0, 0, 83, 161}},
    {"dct_after_wavelet_no_view", 83, 161, {Wav(1), Dct(99)}, Dct(1), {}},
    {"wavelet_left_part_first", 150, 97, {Dct(30)}, Wav(20), {3, 0, 86, 97}},
    {"quality_100", 40, 17, {Dct(100)}, Wav(100), {0, 0, 8, 8}},
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class LivePreviewTest : public ::testing::TestWithParam<PreviewCase> {};

// The live result, its visible part as soon as it is announced and the whole picture
// at the end, is the picture mozaro-cli saves for the session's steps plus the trial.
TEST_P(LivePreviewTest, EqualsTheCommandLine) {
    const PreviewCase& c = GetParam();
    auto picture = LabPictures::Pattern(c.width, c.height);
    std::vector<LabStep> all = c.applied;
    all.push_back(c.trial);
    auto expected = LabPictures::CliResult(picture->Pixels(), all);
    ASSERT_TRUE(expected);

    LabSession session(LabPictures::Copy(picture->Pixels()));
    for (const LabStep& s : c.applied) session.Apply(s);
    auto target = Bitmap::Create(c.width, c.height);
    const PixelBuffer& out = target->Pixels();
    const Rect aligned = RegionCoding::Align(c.visible, c.width, c.height);
    std::atomic<bool> cancel{false};
    bool visibleChecked = aligned.Empty();
    PreviewRun::Hooks hooks;
    hooks.visibleDone = [&] {
        EXPECT_EQ(LabPictures::FirstDifference(out, expected->Pixels(), aligned.x, aligned.y, aligned.x + aligned.w,
                                               aligned.y + aligned.h),
                  "");
        visibleChecked = true;
    };
    for (int threads : {1, 3}) {
        visibleChecked = aligned.Empty();
        ASSERT_TRUE(PreviewRun::Run(session, c.trial, c.visible, out, cancel, hooks, threads));
        EXPECT_TRUE(visibleChecked);
        EXPECT_EQ(LabPictures::FirstDifference(out, expected->Pixels()), "") << threads << " threads";
    }
    // Applying the trial gives the same picture as the session's state.
    session.Apply(c.trial);
    EXPECT_EQ(LabPictures::FirstDifference(session.Current(), expected->Pixels()), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, LivePreviewTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Undo replays from the picture as loaded, redo runs the next step again, a new step
// after undo drops what redo had; every state is mozaro-cli's for the steps in force.
TEST(LabSessionTest, UndoRedoAndBackToOriginalMatchTheCommandLine) {
    auto picture = LabPictures::Pattern(61, 53, 7);
    LabSession session(LabPictures::Copy(picture->Pixels()));
    const std::vector<LabStep> steps = {Wav(30), Dct(40), Wav(10), Dct(70)};
    for (const LabStep& s : steps) session.Apply(s);
    auto expectState = [&](std::vector<LabStep> inForce) {
        EXPECT_EQ(session.Position(), inForce.size());
        if (inForce.empty()) {
            EXPECT_EQ(LabPictures::FirstDifference(session.Current(), picture->Pixels()), "");
            return;
        }
        auto expected = LabPictures::CliResult(picture->Pixels(), inForce);
        ASSERT_TRUE(expected);
        EXPECT_EQ(LabPictures::FirstDifference(session.Current(), expected->Pixels()), "");
    };
    session.Undo();
    session.Undo();
    expectState({steps[0], steps[1]});
    session.Redo();
    expectState({steps[0], steps[1], steps[2]});
    session.BackToOriginal();
    expectState({});
    EXPECT_FALSE(session.CanUndo());
    session.Redo();
    session.Redo();
    session.Redo();
    session.Redo();
    expectState(steps);
    EXPECT_FALSE(session.CanRedo());
    session.Undo();
    session.Undo();
    session.Apply(Dct(5));
    EXPECT_FALSE(session.CanRedo());
    EXPECT_EQ(session.Steps().size(), 3u);
    expectState({steps[0], steps[1], Dct(5)});
}

// A cancel set once the visible part is done stops the run before the rest: the
// visible part is right, the rest of the target untouched.
TEST(PreviewRunTest, CancelStopsAfterTheVisiblePart) {
    auto picture = LabPictures::Pattern(64, 400, 3);
    LabSession session(LabPictures::Copy(picture->Pixels()));
    auto expected = LabPictures::CliResult(picture->Pixels(), {Dct(20)});
    ASSERT_TRUE(expected);
    auto target = Bitmap::Create(64, 400);
    std::atomic<bool> cancel{false};
    PreviewRun::Hooks hooks;
    hooks.visibleDone = [&] { cancel = true; };
    int bands = 0;
    hooks.progress = [&](double) { ++bands; };
    EXPECT_FALSE(PreviewRun::Run(session, Dct(20), Rect{0, 200, 64, 32}, target->Pixels(), cancel, hooks, 2));
    EXPECT_EQ(bands, 0);
    const PixelBuffer& out = target->Pixels();
    EXPECT_EQ(LabPictures::FirstDifference(out, expected->Pixels(), 0, 192, 64, 240), "");
    for (int y : {0, 191, 240, 399}) EXPECT_EQ(out.Pixel(5, y)[0], 0) << y;
}

// The rate estimate counted from the live result's pieces is the lab core's estimate
// over the whole picture, to the bit: pictures with partial blocks on the right and
// top, several bands cut by the visible part, any thread count; at quality 100 (no
// quantisation) neither has one.
TEST(PreviewRunTest, PiecesCountTheWholePictureRate) {
    struct Case {
        int width;
        int height;
        int quality;
        Rect visible;
        int threads;
    };
    const Case cases[] = {
        {203, 1100, 50, {40, 530, 90, 70}, 3},
        {203, 1100, 7, {}, 1},
        {37, 21, 80, {0, 0, 37, 21}, 2},
        {64, 40, 100, {8, 8, 16, 16}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " q" << c.quality);
        auto picture = LabPictures::Pattern(c.width, c.height, static_cast<unsigned>(c.quality));
        LabSession session(LabPictures::Copy(picture->Pixels()));
        session.Apply(Dct(60));  // a later step starts from a coded picture
        auto target = Bitmap::Create(c.width, c.height);
        std::atomic<bool> cancel{false};
        CBlockCodec whole(session.Current());
        whole.Compress({CodecRun::ScaleForQuality(c.quality), CodecExecution::FromEnvironment()});
        const Rate expected = RateEstimate::Block(whole, 1);
        // The first run makes the session's forward sums after the visible part; the
        // second codes every piece from them.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run == 0 ? "before the sums" : "from the sums");
            BlockRateTally tally;
            ASSERT_TRUE(
                PreviewRun::Run(session, Dct(c.quality), c.visible, target->Pixels(), cancel, {}, c.threads, &tally));
            const LabMeasures::Numbers own = LabMeasures::Measure(
                session.Original(), target->Pixels(), session.Current(), nullptr, Dct(c.quality), c.threads);
            const LabMeasures::Numbers counted = LabMeasures::Measure(
                session.Original(), target->Pixels(), session.Current(), nullptr, Dct(c.quality), c.threads, &tally);
            EXPECT_EQ(counted.rate.available, expected.available);
            EXPECT_EQ(counted.rate.available, c.quality != 100);
            EXPECT_EQ(counted.rate.bits, expected.bits);
            EXPECT_EQ(counted.rate.bpp, expected.bpp);
            EXPECT_EQ(counted.rate.zeroFraction, expected.zeroFraction);
            EXPECT_EQ(counted.positionBits, own.positionBits);
            EXPECT_EQ(own.rate.bits, expected.bits);
        }
    }
}

}  // namespace

namespace {

struct CancelCase {
    const char* name;
    std::function<bool(LabSession&, const LabSession::Control&)> change;
    int reportsBeforeCancel;  // progress reports heard before the cancel is set
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class SessionCancelTest : public ::testing::TestWithParam<CancelCase> {};

// A change cancelled at any of its stopping places leaves the picture, the steps and
// the wavelet planes as they were: the next step still gives mozaro-cli's bytes.
TEST_P(SessionCancelTest, LeavesTheSessionAsItWas) {
    const CancelCase& c = GetParam();
    auto picture = LabPictures::Pattern(61, 53, 5);
    LabSession session(LabPictures::Copy(picture->Pixels()));
    const std::vector<LabStep> steps = {Wav(30), Dct(40), Wav(10), Dct(70)};
    for (const LabStep& s : steps) session.Apply(s);
    session.Undo();
    const std::vector<LabStep> inForce = {steps[0], steps[1], steps[2]};
    auto before = LabPictures::CliResult(picture->Pixels(), inForce);
    ASSERT_TRUE(before);

    int reports = 0;
    bool cancel = c.reportsBeforeCancel == 0;
    LabSession::Control control;
    control.cancelled = [&] { return cancel; };
    control.progress = [&](double) { cancel = ++reports >= c.reportsBeforeCancel; };
    EXPECT_FALSE(c.change(session, control));
    EXPECT_EQ(reports, c.reportsBeforeCancel);
    EXPECT_EQ(session.Steps(), steps);
    EXPECT_EQ(session.Position(), 3u);
    EXPECT_EQ(LabPictures::FirstDifference(session.Current(), before->Pixels()), "");

    ASSERT_TRUE(session.Apply(Wav(15)));
    auto after = LabPictures::CliResult(picture->Pixels(), {steps[0], steps[1], steps[2], Wav(15)});
    ASSERT_TRUE(after);
    EXPECT_EQ(LabPictures::FirstDifference(session.Current(), after->Pixels()), "");
}

const CancelCase kCancelCases[] = {
    {"apply_dct_before_start", [](LabSession& s, const LabSession::Control& c) { return s.Apply(Dct(20), c); }, 0},
    {"apply_dct_at_the_end", [](LabSession& s, const LabSession::Control& c) { return s.Apply(Dct(20), c); }, 1},
    {"apply_wavelet", [](LabSession& s, const LabSession::Control& c) { return s.Apply(Wav(25), c); }, 1},
    {"redo", [](LabSession& s, const LabSession::Control& c) { return s.Redo(c); }, 1},
    {"undo_mid_replay", [](LabSession& s, const LabSession::Control& c) { return s.Undo(c); }, 1},
    {"undo_at_the_end", [](LabSession& s, const LabSession::Control& c) { return s.Undo(c); }, 2},
    {"undo_before_start", [](LabSession& s, const LabSession::Control& c) { return s.Undo(c); }, 0},
    {"back_before_start", [](LabSession& s, const LabSession::Control& c) { return s.BackToOriginal(c); }, 0},
    {"back_at_the_end", [](LabSession& s, const LabSession::Control& c) { return s.BackToOriginal(c); }, 1},
};

INSTANTIATE_TEST_SUITE_P(Changes, SessionCancelTest, ::testing::ValuesIn(kCancelCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
