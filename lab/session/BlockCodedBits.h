#pragma once

#include <cstdint>

#include "core/PixelBuffer.h"
#include "lab/BlockGrid.h"

// What each block costs in the coded file of a block step: the bits of its symbols and
// their extra bits in the file CodedFile::Encode writes with Huffman codes for
// `picture` at `quality` (1..99), the picture's own tables. A block's DC is coded as
// its difference from the block before in its segment, so a block's bits are those
// of the file, not of the block coded alone. Left out: the header, the tables, the
// segment table, the checksum and the fill bits at each segment's end, so the blocks
// of a segment add up to its bytes x 8 less under 8. Throws std::bad_alloc when
// working memory cannot be had.
class BlockCodedBits {
public:
    static BlockGrid Huffman(const PixelBuffer& picture, std::int32_t quality, int threads);
};
