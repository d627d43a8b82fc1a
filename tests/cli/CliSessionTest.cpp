// The session's plan: which codecs are built, whether the first step pulls the
// file's rows, when copies are made and how the threads share the reading and
// writing, for each kind of step list, thread count and measuring hook.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliSession.h"

namespace {

enum class Hooked { None, Loaded, RunsSteps };

TEST(CliSessionTest, PlanFollowsTheStepsThreadsAndHooks) {
    struct Case {
        std::string steps;  // d = a dct step, w = a wavelet step
        int threads;
        Hooked hooked;
        bool block, wavelet, once, copy, codec, inPass, pull, few;
        int writerThreads;
    } cases[] = {
        // steps  thr hooks               block  wav    once   copy   codec  inPass pull   few    writer
        {"d", 1, Hooked::None, true, false, false, false, false, false, true, true, 1},
        {"d", 15, Hooked::None, true, false, false, false, false, false, true, false, 15},
        {"dd", 4, Hooked::None, true, false, false, false, false, false, true, false, 4},
        {"w", 3, Hooked::None, false, true, true, false, false, false, true, true, 1},
        {"w", 8, Hooked::None, false, true, true, false, false, false, true, false, 8},
        {"dwd", 8, Hooked::None, true, true, true, true, false, false, true, false, 8},
        {"wd", 2, Hooked::None, true, true, true, false, false, false, true, true, 1},
        {"ww", 8, Hooked::None, false, true, false, false, true, true, false, false, 8},
        {"dww", 8, Hooked::None, true, true, false, false, true, false, false, false, 8},
        {"wdw", 1, Hooked::None, true, true, false, false, true, true, false, true, 1},
        // A hook that only sees the loaded picture keeps the plan but reads the file first.
        {"dwd", 8, Hooked::Loaded, true, true, true, true, false, false, false, false, 8},
        // A hook that runs the steps needs every codec built, loaded before its first step.
        {"w", 8, Hooked::RunsSteps, false, true, false, false, true, false, false, false, 8},
        {"dw", 2, Hooked::RunsSteps, true, true, false, false, true, false, false, true, 1},
        {"ww", 4, Hooked::RunsSteps, false, true, false, false, true, false, false, false, 4},
        {"d", 4, Hooked::RunsSteps, true, false, false, false, false, false, false, false, 4},
    };
    for (const Case& c : cases) {
        std::vector<LabStep> steps;
        for (char k : c.steps) steps.push_back({k == 'd' ? LabStep::Codec::Cosine : LabStep::Codec::Wavelet, 50});
        CliSession::Hooks hooks;
        hooks.copies = 1;
        if (c.hooked == Hooked::Loaded) hooks.loaded = [](const PixelBuffer&) {};
        if (c.hooked == Hooked::RunsSteps)
            hooks.runStep = [](std::size_t, const LabStep&, CBlockCodec*, CWaveletCodec*, const PixelBuffer&) {};
        const CliSession::Plan plan =
            CliSession::Plan::For(steps, c.threads, c.hooked == Hooked::None ? nullptr : &hooks);
        const std::string at = c.steps + " on " + std::to_string(c.threads) + " threads, hooks " +
                               std::to_string(static_cast<int>(c.hooked));
        EXPECT_EQ(plan.codecs.block, c.block) << at;
        EXPECT_EQ(plan.codecs.wavelet, c.wavelet) << at;
        EXPECT_EQ(plan.codecs.threads, c.threads) << at;
        EXPECT_EQ(plan.codecs.copies, c.hooked == Hooked::None ? 0 : 1) << at;
        EXPECT_EQ(plan.waveletOnce, c.once) << at;
        EXPECT_EQ(plan.copyLoaded, c.copy) << at;
        EXPECT_EQ(plan.waveletCodec, c.codec) << at;
        EXPECT_EQ(plan.planesInFirstPass, c.inPass) << at;
        EXPECT_EQ(plan.pullRows, c.pull) << at;
        EXPECT_EQ(plan.fewThreads, c.few) << at;
        EXPECT_EQ(plan.writerCopyThreads, c.writerThreads) << at;
    }
}

}  // namespace
