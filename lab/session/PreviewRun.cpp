#include "lab/session/PreviewRun.h"

#include <optional>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "lab/session/BlockRateTally.h"
#include "lab/session/LabSession.h"

namespace {

// The block rows and columns of an aligned rectangle: blocks are counted from column 0
// and memory row 0, and an aligned rectangle ends on a multiple of 8 or at the
// picture's edge.
CBlockCodec::BlockRange Blocks(const RegionCoding::Rect& r) {
    return CBlockCodec::BlockRange{r.y / 8, (r.y + r.h + 7) / 8, r.x / 8, (r.x + r.w + 7) / 8};
}

// A wavelet piece, or a block piece before the session has its forward sums.
void RunPiece(const LabSession& session, const LabStep& step, const PixelBuffer& target, const RegionCoding::Rect& r,
              int threads) {
    // The block codec codes the current pixels in place; the wavelet codec writes its
    // result over whatever the target holds.
    if (step.codec == LabStep::Codec::Cosine) {
        RegionCoding::CopyRect(session.Current(), target, r);
        RegionCoding::Run(step, target, nullptr, r, threads);
    } else {
        RegionCoding::Run(step, target, session.WaveletPlanes(), r, threads);
    }
}

}  // namespace

// A block step codes every piece from the session's forward sums of the current
// picture: a slider moving over qualities pays the forward pass once. The first
// visible part before the sums exist is coded on its own (it is a small picture of
// whole blocks), so it shows without waiting for the whole picture's forward pass.
bool PreviewRun::Run(const LabSession& session, const LabStep& step, const RegionCoding::Rect& visible,
                     const PixelBuffer& target, const std::atomic<bool>& cancel, const Hooks& hooks, int threads,
                     BlockRateTally* tally) {
    const std::int32_t width = target.width;
    const std::int32_t height = target.height;
    std::optional<CBlockCodec> block;
    const CBlockCodec::Run run{CodecRun::ScaleForQuality(step.quality),
                               {CodecExecution::SimdFromEnvironment(), threads}};
    if (step.codec == LabStep::Codec::Cosine) block.emplace(target);
    // The quantised coefficients are counted as they go by, once the sums exist; at
    // scale 0 there are none to count.
    const bool counted = block && tally && run.scale != 0.0f;
    std::optional<QuantisedCounts> counts;
    auto piece = [&](const RegionCoding::Rect& r) {
        if (block && session.HasBlockSums()) {
            if (counted && !counts) counts.emplace(session.LargestBlockSums(), run.scale);
            block->DecompressFromSums(session.BlockSums(), run, Blocks(r), target,
                                      counts ? counts->Listener() : nullptr);
        } else {
            RunPiece(session, step, target, r, threads);
        }
    };
    const RegionCoding::Rect first = RegionCoding::Align(visible, width, height);
    const bool firstFromSums = block && session.HasBlockSums();
    if (!first.Empty()) {
        piece(first);
        if (hooks.visibleDone) hooks.visibleDone();
    }
    if (block) {
        const FloatBlock* sums = session.BlockSums();
        if (counted && !counts) counts.emplace(session.LargestBlockSums(), run.scale);
        // The visible part coded before the sums existed is counted from them now.
        if (counted && !firstFromSums && !first.Empty())
            counts->CountBlocks(sums, block->BlockCount(), block->BlockCols(), Blocks(first));
    }
    const std::int32_t rows = block ? kSumBandRows : kBandRows;
    for (std::int32_t y = 0; y < height; y += rows) {
        if (cancel.load(std::memory_order_relaxed)) return false;
        const RegionCoding::Rect band{0, y, width, std::min(rows, height - y)};
        for (const RegionCoding::Rect& part : RegionCoding::Subtract(band, first)) piece(part);
        if (hooks.progress) hooks.progress(static_cast<double>(y + band.h) / height);
    }
    if (counted) {
        tally->Add(counts->Take(), counts->Blocks());
    } else if (block && tally) {
        tally->SetUnquantised();
    }
    return true;
}
