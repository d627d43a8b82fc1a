/*
 * Draws a step's result into the target piece by piece: the aligned visible area first, then the
 * rest in bands from the top. The return value tells whether every band was done.
 */
#include "lab/window/PreviewRun.h"

#include "lab/window/LabSession.h"

namespace {

void RunPiece(const LabSession& session, const LabStep& step, const PixelBuffer& target, const RegionCoding::Rect& r,
              int threads, BlockRateTally* tally) {
    // The block codec codes the current pixels in place; the wavelet codec writes its
    // result over whatever the target holds.
    if (step.codec == LabStep::Codec::Cosine) {
        // Without this copy the codec would work on pixels left by an earlier result.
        RegionCoding::CopyRect(session.Current(), target, r);
        RegionCoding::Run(step, target, nullptr, r, threads, tally);
    } else {
        RegionCoding::Run(step, target, session.WaveletPlanes(), r, threads);
    }
}

}  // namespace

bool PreviewRun::Run(const LabSession& session, const LabStep& step, const RegionCoding::Rect& visible,
                     const PixelBuffer& target, const std::atomic<bool>& cancel, const Hooks& hooks, int threads,
                     BlockRateTally* tally) {
    const std::int32_t width = target.width;
    const std::int32_t height = target.height;
    const RegionCoding::Rect first = RegionCoding::Align(visible, width, height);
    if (!first.Empty()) {
        RunPiece(session, step, target, first, threads, tally);
        if (hooks.visibleDone) hooks.visibleDone();
    }
    for (std::int32_t y = 0; y < height; y += kBandRows) {
        // Cancel is looked at only between bands, so the visible piece is finished even if the
        // flag is already set.
        if (cancel.load(std::memory_order_relaxed)) return false;
        const RegionCoding::Rect band{0, y, width, std::min(kBandRows, height - y)};
        // Cutting out the first piece keeps its blocks from being coded again and counted twice in
        // the tally.
        for (const RegionCoding::Rect& piece : RegionCoding::Subtract(band, first))
            RunPiece(session, step, target, piece, threads, tally);
        if (hooks.progress) hooks.progress(static_cast<double>(y + band.h) / height);
    }
    return true;
}
