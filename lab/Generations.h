#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/LabStep.h"
#include "lab/Metrics.h"

// One generation: the picture after the step ran `generation` times in one session.
struct GenerationPoint {
    int generation = 0;              // 1 for the first run
    Metrics metrics;                 // against the picture as loaded
    std::int64_t changedPixels = 0;  // pixels that differ from the generation before
};

// A step repeated in one session, as the window's repeated commands run it: the block
// codec starts from the picture shown, so its losses build up; the wavelet codec from
// its own planes.
class Generations {
public:
    // Called with (0, count) first and after every generation; false stops the run.
    using Progress = std::function<bool(std::size_t done, std::size_t total)>;

    struct Result {
        std::vector<GenerationPoint> points;
        std::optional<int> fixedPoint;  // the first generation that changed no pixel
        bool stopped = false;
    };

    // Throws std::bad_alloc when the codecs cannot be built.
    // `metrics` adds metrics to every generation's (Metrics::Measure).
    static Result Run(const PixelBuffer& picture, const LabStep& step, int count, const Progress& progress = {},
                      int threads = 0, const MetricChoice& metrics = {});

    // Pixels of a and b (same size) with any channel different.
    static std::int64_t ChangedPixels(const PixelBuffer& a, const PixelBuffer& b);
};
