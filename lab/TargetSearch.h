#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/Sweep.h"

// Equal-size (or equal-quality) comparisons: for each codec of a sweep, the whole
// quality whose coded file's bpp, or whose metric, is nearest each target. Each point
// tried is a sweep point of its own (Sweep::Run at that one quality), so what is found
// is what a sweep gives at that quality, bit for bit, on every thread count.
//
// The search bisects over the codec's qualities (1..100; 1..99 for the block codec's
// rate, which has no file at 100) on the assumption that rate and metric grow with the
// quality. It finds a quality q where the value crosses the target (value(q - 1) <
// target <= value(q)) in about seven points, and keeps the nearer of q - 1 and q (the
// lower quality on a tie). Where the assumption fails (a metric that dips as the
// quality rises, which noise-like pictures can give), the crossing found is one of
// several and the quality kept need not be the nearest of all; the row still gives the
// value the kept quality really reaches. A target beyond the codec's range gives its
// end quality (1 or 100), whose value then differs from the target.
class TargetSearch {
public:
    enum class Measure { Bpp, Psnr, PsnrY, SsimY, MsssimY, Ssimulacra2 };
    struct Target {
        Measure measure = Measure::Bpp;
        double value = 0.0;
        bool operator==(const Target&) const = default;
    };
    struct Found {
        Target target;
        SweepPoint point;               // the kept quality's point
        std::optional<double> reached;  // its value of the measure (none: not available)
        int points = 0;                 // the qualities the search looked at for it
    };

    // For every codec of `options` (the lab's own that it asks for, then its reference
    // codecs) and every target, in that order: codec-major. `options.qualities` is not
    // used. Throws as Sweep::Run does; the metrics a target needs must be in
    // options.metrics.
    static std::vector<Found> Run(const PixelBuffer& picture, const Sweep::Options& options,
                                  const std::vector<Target>& targets);
    // The same, asking `goOn` before each point it codes: once that says no, it stops
    // and returns false, `found` holding the codecs finished before (each with all of
    // its targets).
    static bool Run(const PixelBuffer& picture, const Sweep::Options& options, const std::vector<Target>& targets,
                    std::vector<Found>* found, const std::function<bool()>& goOn);

    // The value of `measure` at a point; none where not available (no coded file, a
    // metric that was not taken or cannot be on the picture).
    static std::optional<double> ValueOf(const SweepPoint& point, Measure measure);
    // "bpp", "psnr", "psnr_y", "ssim", "msssim", "ssimulacra2": the command line's names.
    static const char* Name(Measure measure);
    // The measure of a name; nullopt for another.
    static std::optional<Measure> Parse(const std::string& name);
    // The targets of a list of values, "0.5" or "0.25,1,2" as --target-bpp takes them:
    // comma-separated reals, each positive, appended to `targets` with `measure`.
    // False (and `targets` as it was) for anything else.
    static bool ParseValues(Measure measure, const std::string& list, std::vector<Target>* targets);
};
