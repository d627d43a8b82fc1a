#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "lab/coding/BlockHuffmanCoder.h"
#include "lab/coding/CodedFile.h"
#include "lab/session/BlockCodedBits.h"
#include "tests/lab/session/LabPictures.h"

// Each segment's blocks add up to the bits of the segment the coded file holds: its
// bytes as BlockHuffmanCoder::Encode writes them with the file's tables, less the
// fill of the last byte. 2048 wide gives segments of 256 rows: three here, the last
// short, with a partial block row at the top.
TEST(BlockCodedBits, SegmentsAddUpToTheCodedFilesSegments) {
    const auto picture = LabPictures::Pattern(2048, 596, 7);
    const PixelBuffer& px = picture->Pixels();
    const std::int32_t rows = CodedFile::SegmentRows(px.width, px.height);
    ASSERT_EQ(rows, 256);
    for (std::int32_t quality : {5, 50, 95}) {
        const BlockGrid bits = BlockCodedBits::Huffman(px, quality, 3);
        ASSERT_EQ(bits.Columns(), 256);
        ASSERT_EQ(bits.Rows(), 75);
        EXPECT_EQ(bits.Values(), BlockCodedBits::Huffman(px, quality, 1).Values());

        const CBlockCodec codec(px);
        const CBlockCodec::Run run{CodecRun::ScaleForQuality(quality), CodecExecution::Settings{CodecExecution::SimdPath::Plain, 1}};
        std::vector<std::vector<std::int16_t>> segments;
        BlockHuffmanCoder::Counts all;
        for (std::int32_t first = 0; first < bits.Rows(); first += rows / 8) {
            const std::int32_t last = std::min(bits.Rows(), first + rows / 8);
            segments.emplace_back(static_cast<std::size_t>(last - first) * 256 * 192);
            codec.QuantisedRows(run, first, last, segments.back().data());
            BlockHuffmanCoder::Count(segments.back().data(), segments.back().size() / 192, all);
        }
        ASSERT_EQ(segments.size(), 3u);
        const BlockHuffmanCoder::Tables tables = BlockHuffmanCoder::Build(all);
        std::uint64_t fileBytes = 0;
        for (std::size_t s = 0; s < segments.size(); ++s) {
            std::vector<std::uint8_t> out;
            BlockHuffmanCoder::Encode(segments[s].data(), segments[s].size() / 192, tables, out);
            double sum = 0;
            for (std::int32_t i = static_cast<std::int32_t>(s) * 32; i < std::min(bits.Rows(), static_cast<std::int32_t>(s + 1) * 32); ++i)
                for (std::int32_t j = 0; j < bits.Columns(); ++j) sum += bits.At(j, i);
            EXPECT_EQ((static_cast<std::uint64_t>(sum) + 7) / 8, out.size()) << quality << " " << s;
            fileBytes += out.size();
        }
        // And the file CodedFile writes holds those segments.
        const std::vector<std::uint8_t> file =
            CodedFile::Encode(px, CodedFile::Codec::Block, CodedFile::Coder::Huffman, quality,
                              CodecExecution::Settings{CodecExecution::SimdPath::Plain, 2});
        EXPECT_GT(file.size(), fileBytes);
        EXPECT_LT(file.size(), fileBytes + 1024);
    }
}
