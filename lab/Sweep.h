#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/LabStep.h"
#include "lab/Metrics.h"
#include "lab/Rate.h"
#include "lab/ReferenceCodec.h"

// One point of a sweep: a codec step alone on the picture as loaded.
//
// A point of a reference codec names that codec in `reference` (its Name(), "webp")
// and keeps its quality in step.quality; step.codec then means nothing. The name sits
// here rather than in LabStep, which the session, the window and the runner share and
// which only ever holds one of the lab's own codecs.
struct SweepPoint {
    LabStep step;
    Rate rate;
    Metrics metrics;
    std::string reference;  // empty for the lab's own codecs

    // The codec's name as CSV and JSON write it: "dct", "wavelet" or the reference's.
    std::string CodecName() const { return reference.empty() ? std::string(step.CodecName()) : reference; }
    // "dct:50", "webp:50".
    std::string Text() const { return CodecName() + ":" + std::to_string(step.quality); }
};

// A reference codec that failed on the sweep's picture (the library refused it, or
// could not decode its own file): "webp at quality 50: reason".
struct SweepFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every quality of one or both codecs, each point as a fresh session would run it (a
// fresh `mozaro-cli IN OUT codec:Q` gives the same pixels), with its rate estimate and
// metrics against the picture. What does not depend on the quality is done once per
// sweep: the block codec's forward sums (each quality's blocks are quantised and
// inverted straight from them), and the wavelet codec's decomposition, from which the
// rate estimate at every threshold follows (WaveletRates). Each point's coded sizes
// come from its coefficients coded as CodedFile codes them (the same bytes).
class Sweep {
public:
    struct Options {
        bool dct = true;
        bool wavelet = true;
        std::vector<std::int32_t> qualities;  // each 1..100, in the order to run
        int threads = 0;                      // 0: MOZARO_THREADS or all
        // Points measured in one metrics pass, which computes the picture's own share
        // of the SSIM once for all of them (about a quarter less SSIM work at 3); each
        // point of a pass has a result picture of its own (3 bytes per pixel), and
        // the callbacks then come for all of its points together.
        int pointsPerPass = 1;
        // The coded files' sizes (Rate::coded: the block codec's Huffman file, the
        // wavelet codec's file), and with `arith` the block codec's arithmetic file's
        // too (Rate::arith): every point's coefficients coded for real.
        bool coded = true;
        bool arith = false;
        // Further metrics of every point (Metrics::Measure).
        MetricChoice metrics;
        // Reference codecs, each at every quality after the lab's own (the caller
        // keeps them alive). Each point is the codec's file, its bytes the coded size
        // (Rate::coded; no estimate), and the lab's metrics on the decoded picture.
        // Up to `threads` qualities are coded and decoded at once on the worker pool,
        // each call on one thread (so it must not run a pass of the pool itself), and
        // the points are the same for every thread count.
        std::vector<const ReferenceCodec*> references;
    };
    // Called with (0, total) first and after every point; returning false stops the
    // sweep after the current point.
    using Progress = std::function<bool(std::size_t done, std::size_t total)>;
    // Called after every point with the step's result picture (valid during the call).
    using PointResult = std::function<void(const SweepPoint& point, const PixelBuffer& result)>;

    // Points in order: the block codec's qualities, then the wavelet codec's, then each
    // reference codec's in the order given. Returns false when the progress callback
    // stopped it (the points done so far are kept). Throws std::bad_alloc when the
    // working memory cannot be had, SweepFailure when a reference codec fails.
    static bool Run(const PixelBuffer& picture, const Options& options, std::vector<SweepPoint>* points,
                    const Progress& progress = {}, const PointResult& result = {});

    // "Q", "A-B" or "A-B/STEP" items separated by commas, e.g. "1-100", "10,20,50",
    // "5-95/5"; every quality 1..100, a whole number as NumberText reads it. False
    // for anything else.
    static bool ParseQualities(const std::string& text, std::vector<std::int32_t>* qualities);
};
