/*
 * Works out how many bits each block of a picture takes when Huffman coded with tables made for
 * the whole picture. A first parallel pass counts the symbols of each segment, the counts are
 * summed into one set of tables, and a second pass prices each block with them. The passes cannot
 * be merged, since no code length is known until every segment is counted. Coefficients are
 * quantised again in the second pass rather than kept, so memory holds only the segments being
 * worked on.
 */
#include "lab/session/BlockCodedBits.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "core/CWorkerPool.h"
#include "lab/coding/BlockHuffmanCoder.h"
#include "lab/coding/CodedFile.h"

namespace {

constexpr std::size_t kValues = BlockHuffmanCoder::kBlockValues;

// The count of extra bits of a value: its magnitude's bit length.
int Category(int value) {
    // 0 gives 0, -3 gives 2 and 5 (binary 101) gives 3.
    int m = std::abs(value);
    int bits = 0;
    while (m != 0) {
        ++bits;
        m >>= 1;
    }
    return bits;
}

}  // namespace

BlockGrid BlockCodedBits::Huffman(const PixelBuffer& picture, std::int32_t quality, int threads) {
    BlockGrid grid(picture.width, picture.height);
    const CBlockCodec blocks(picture);  // its coefficient storage is never touched
    const CBlockCodec::Run run{CodecRun::ScaleForQuality(quality), CodecExecution::Settings{
                                                                        CodecExecution::SimdFromEnvironment(), 1}};
    const std::int32_t columns = grid.Columns();
    const std::int32_t segmentBlockRows = CodedFile::SegmentRows(picture.width, picture.height) / BlockGrid::kBlock;
    // Rounded up: 10 block rows in segments of 4 make 3 segments, the last with 2 rows.
    const std::int32_t segments = (grid.Rows() + segmentBlockRows - 1) / segmentBlockRows;
    // Fills the buffer with one segment's coefficients and returns its number of blocks. Both
    // passes must use the same run, or the second could meet symbols that the tables were not
    // built for.
    auto quantised = [&](std::int32_t s, std::vector<std::int16_t>& buffer) {
        const std::int32_t first = s * segmentBlockRows;
        const std::int32_t last = std::min(grid.Rows(), first + segmentBlockRows);
        buffer.resize(static_cast<std::size_t>(last - first) * static_cast<std::size_t>(columns) * kValues);
        blocks.QuantisedRows(run, first, last, buffer.data());
        return buffer.size() / kValues;
    };
    // The file's tables, from the symbols of every segment.
    std::vector<BlockHuffmanCoder::Counts> counts(static_cast<std::size_t>(segments));
    // Each task writes only its own element of counts, so no lock is needed; the second pass
    // likewise writes only its own segment's cells of the grid.
    CWorkerPool::For(threads, segments, [&](std::int64_t s) {
        std::vector<std::int16_t> buffer;
        const std::size_t n = quantised(static_cast<std::int32_t>(s), buffer);
        BlockHuffmanCoder::Count(buffer.data(), n, counts[static_cast<std::size_t>(s)]);
    });
    BlockHuffmanCoder::Counts all;
    for (const auto& c : counts) all += c;
    const BlockHuffmanCoder::Tables tables = BlockHuffmanCoder::Build(all);
    CWorkerPool::For(threads, segments, [&](std::int64_t s) {
        std::vector<std::int16_t> buffer;
        const std::size_t n = quantised(static_cast<std::int32_t>(s), buffer);
        int previousDc[3] = {0, 0, 0};  // the prediction starts afresh in each segment
        for (std::size_t b = 0; b < n; ++b) {
            const std::int16_t* block = buffer.data() + b * kValues;
            // The AC symbols of the block alone are those of the file; its DC symbol
            // counted here (from a prediction of 0) is replaced by the file's.
            BlockHuffmanCoder::Counts one;
            BlockHuffmanCoder::Count(block, 1, one);
            std::uint64_t bits = 0;
            // The low four bits of an AC symbol say how many extra bits follow its code: symbol
            // 0x23 with a code of 5 bits costs 8 each time it occurs.
            for (int t = 0; t < 2; ++t)
                for (int symbol = 0; symbol < 256; ++symbol)
                    if (one.ac[t][symbol] != 0)
                        bits += one.ac[t][symbol] * static_cast<std::uint64_t>(tables.ac[t].Length(symbol) + (symbol & 15));
            for (int plane = 0; plane < 3; ++plane) {
                // A block holds its three planes one after the other, 64 values each with the DC
                // first.
                const int dc = block[64 * plane];
                // The difference is coded, not the value: 7 after 10 gives -3, category 2, so the
                // code's length plus 2 bits. Blocks must therefore be visited in order within a
                // segment.
                const int category = Category(dc - previousDc[plane]);
                previousDc[plane] = dc;
                bits += static_cast<std::uint64_t>(tables.dc[plane == 0 ? 0 : 1].Length(category) + category);
            }
            // Only the last segment can be short, so the full height counts for all before it.
            // With 10 columns and 4 block rows a segment, block 13 of segment 1 has index 53:
            // column 3, row 5.
            const std::size_t index = static_cast<std::size_t>(s) * static_cast<std::size_t>(segmentBlockRows) *
                                          static_cast<std::size_t>(columns) +
                                      b;
            grid.At(static_cast<std::int32_t>(index % static_cast<std::size_t>(columns)),
                    static_cast<std::int32_t>(index / static_cast<std::size_t>(columns))) = static_cast<double>(bits);
        }
    });
    return grid;
}
