#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/PixelBuffer.h"
#include "lab/LabStep.h"
#include "lab/session/RegionCoding.h"

class BlockRateTally;
class LabSession;

// One live result: the session's current picture with one more step, written into
// `target` (a picture of the session's size). The visible rectangle goes first, with
// every thread, then the rest in bands of rows; between pieces the run stops as soon
// as `cancel` is set, leaving the target partly done.
class PreviewRun {
public:
    // Rows per band of the rest (a multiple of RegionCoding::kUnit): small enough that
    // a newer request waits for little (at most the rest of one band), large enough
    // that the per-piece codec set-up and the threads' start do not count (128 rows
    // were slower over a large picture). The figures are in bench/README.md, "Behind
    // other choices in the code".
    static constexpr std::int32_t kBandRows = 512;
    // The same for a block step coded from the session's forward sums, which does a
    // band much faster: bands this size take about as long, and the threads share the
    // block rows of fewer, larger passes more evenly.
    static constexpr std::int32_t kSumBandRows = 2048;

    struct Hooks {
        std::function<void()> visibleDone;              // after the visible part
        std::function<void(double fraction)> progress;  // after every band
    };

    // Returns true when the whole target is done, false when cancelled. A block step
    // that runs to the end adds the whole picture's quantised coefficients to `tally`
    // when given.
    static bool Run(const LabSession& session, const LabStep& step, const RegionCoding::Rect& visible,
                    const PixelBuffer& target, const std::atomic<bool>& cancel, const Hooks& hooks, int threads,
                    BlockRateTally* tally = nullptr);
};
