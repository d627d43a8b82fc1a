/*
 * Repeats one step over a single working picture and measures every result twice: against the
 * loaded picture for quality, and against the preceding generation for change. The codecs are
 * built once over the pixels of `work` and live through the whole run, so state they hold carries
 * over.
 */
#include "lab/Generations.h"

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/Bitmap.h"
#include "core/CodecExecution.h"

// Counts a pixel once, however many of its channels differ.
std::int64_t Generations::ChangedPixels(const PixelBuffer& a, const PixelBuffer& b) {
    std::int64_t changed = 0;
    for (std::int32_t y = 0; y < a.height; ++y) {
        const std::uint8_t* pa = a.Pixel(0, y);
        const std::uint8_t* pb = b.Pixel(0, y);
        for (std::int32_t x = 0; x < a.width; ++x, pa += 3, pb += 3) {
            changed += (pa[0] != pb[0] || pa[1] != pb[1] || pa[2] != pb[2]) ? 1 : 0;
        }
    }
    return changed;
}

Generations::Result Generations::Run(const PixelBuffer& picture, const LabStep& step, int count,
                                     const Progress& progress, int threads, const MetricChoice& metrics) {
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    Result result;
    Bitmap work(picture);
    Bitmap previous(picture);
    // Both codecs over the session's picture, as opening a file builds them.
    CBlockCodec block(work.Pixels());
    CWaveletCodec wavelet(work.Pixels());
    // A count of zero or less runs no generation and reports a total of 0.
    const std::size_t total = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (progress && !progress(0, total)) {
        result.stopped = true;
        return result;
    }
    for (int g = 1; g <= count; ++g) {
        if (step.codec == LabStep::Codec::Cosine) {
            CodecRun::RunCosinePixels(block, step.quality, CodecExecution::FromEnvironment(), RowSink{});
        } else {
            CodecRun::RunWavelet(wavelet, step.quality);
        }
        GenerationPoint point;
        point.generation = g;
        point.metrics = Metrics::Measure(picture, work.Pixels(), threads, metrics);
        // Must come before CopyFrom, which overwrites the preceding generation; for generation 1
        // that is the loaded picture.
        point.changedPixels = ChangedPixels(previous.Pixels(), work.Pixels());
        // Keeps the first hit and goes on: changes of 50, 3, 0, 0 give a fixed point of 3 and
        // still four points.
        if (point.changedPixels == 0 && !result.fixedPoint) result.fixedPoint = g;
        previous.CopyFrom(work.Pixels());
        result.points.push_back(point);
        // The point is already stored, so a stopped run keeps the generation just finished.
        if (progress && !progress(result.points.size(), total)) {
            result.stopped = true;
            break;
        }
    }
    return result;
}
