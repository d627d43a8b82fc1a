// huffman_check BMP QUALITY [ROWS_PER_SEGMENT]: an outside check of BlockHuffmanCoder
// against libjpeg's optimised sequential Huffman coding. Runs the block codec on the
// picture, codes its quantised coefficients in segments of ROWS_PER_SEGMENT block rows
// (default 8), then gives libjpeg the same coefficients (three components, 1x1
// sampling, Cr as the second component so the blocks go in the coder's order; a
// restart interval of one segment's blocks, so its DC predictions restart where the
// coder's do; optimised tables) and compares the sizes: the coder's segments against
// the JPEG file's entropy-coded data without its stuffed zero bytes and restart
// markers, and the coder's tables against the file's DHT segments. Exit 1 when they
// differ. libjpeg takes only baseline magnitudes (DC differences of up to 11 bits, AC
// up to 10), which the codec stays within up to about quality 85.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "codec/block/CBlockCodec.h"
#include "core/CodecExecution.h"
#include "lab/coding/BlockHuffmanCoder.h"
#include "platform/bitmap/BmpReader.h"

namespace {

constexpr std::size_t kBlock = BlockHuffmanCoder::kBlockValues;

// The JPEG file of the coefficients, in memory.
std::vector<std::uint8_t> WriteJpeg(const CBlockCodec& codec, const std::vector<std::int16_t>& values,
                                    unsigned restartBlocks) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &memory, &size);
    cinfo.image_width = static_cast<JDIMENSION>(codec.Width());
    cinfo.image_height = static_cast<JDIMENSION>(codec.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    for (int c = 0; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE;
    cinfo.restart_interval = restartBlocks;
    const auto cols = static_cast<JDIMENSION>(codec.BlockCols());
    const auto rows = static_cast<JDIMENSION>(codec.BlockRows());
    jvirt_barray_ptr arrays[3];
    for (auto& a : arrays) a = cinfo.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, TRUE, cols, rows, 1);
    jpeg_write_coefficients(&cinfo, arrays);
    // Component c of JPEG block (row, col): plane c of the coder's block (Y, Cr, Cb).
    for (JDIMENSION row = 0; row < rows; ++row)
        for (int c = 0; c < 3; ++c) {
            JBLOCKARRAY blocks = cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], row, 1, TRUE);
            for (JDIMENSION col = 0; col < cols; ++col) {
                const std::int16_t* plane = values.data() + (static_cast<std::size_t>(row) * cols + col) * kBlock + 64 * c;
                for (int k = 0; k < 64; ++k) blocks[0][col][k] = plane[k];
            }
        }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> file(memory, memory + size);
    std::free(memory);
    return file;
}

struct JpegParts {
    std::size_t entropyBytes = 0;  // without stuffing and restart markers
    std::size_t restarts = 0;
    std::size_t stuffed = 0;
    std::vector<std::uint8_t> tables;  // the DHT segments' bodies, class/id bytes left out
};

JpegParts Parse(const std::vector<std::uint8_t>& f) {
    JpegParts parts;
    std::size_t i = 2;
    while (i + 4 <= f.size()) {
        const std::uint8_t marker = f[i + 1];
        const std::size_t length = static_cast<std::size_t>(f[i + 2]) << 8 | f[i + 3];
        if (marker == 0xC4) {
            // One or more tables: class/id byte, 16 counts, the values.
            std::size_t at = i + 4;
            while (at < i + 2 + length) {
                std::size_t n = 0;
                for (int l = 0; l < 16; ++l) n += f[at + 1 + static_cast<std::size_t>(l)];
                parts.tables.insert(parts.tables.end(), f.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                    f.begin() + static_cast<std::ptrdiff_t>(at + 17 + n));
                at += 17 + n;
            }
        }
        if (marker == 0xDA) {
            std::size_t p = i + 2 + length;
            while (p + 1 < f.size()) {
                if (f[p] != 0xFF) {
                    ++parts.entropyBytes;
                    ++p;
                } else if (f[p + 1] == 0x00) {
                    ++parts.entropyBytes;
                    ++parts.stuffed;
                    p += 2;
                } else if (f[p + 1] >= 0xD0 && f[p + 1] <= 0xD7) {
                    ++parts.restarts;
                    p += 2;
                } else {
                    break;  // EOI
                }
            }
            break;
        }
        i += 2 + length;
    }
    return parts;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: huffman_check BMP QUALITY [ROWS_PER_SEGMENT]\n");
        return 2;
    }
    const int quality = std::atoi(argv[2]);
    const int rowsPerSegment = argc > 3 ? std::atoi(argv[3]) : 8;
    if (quality < 1 || quality > 99 || rowsPerSegment < 1) {
        std::fprintf(stderr, "quality 1..99, rows per segment at least 1\n");
        return 2;
    }
    BmpReader::Result loaded = BmpReader::LoadFile(argv[1]);
    if (!loaded.status.Ok() || !loaded.bitmap) {
        std::fprintf(stderr, "%s: %s\n", argv[1], loaded.status.Message().c_str());
        return 2;
    }
    CBlockCodec codec(loaded.bitmap->Pixels());
    codec.Compress({static_cast<float>(100 - quality) * 0.02f, CodecExecution::FromEnvironment()});

    const std::size_t blocks = codec.BlockCount();
    const auto cols = static_cast<std::size_t>(codec.BlockCols());
    std::vector<std::int16_t> values(blocks * kBlock);
    for (std::size_t b = 0; b < blocks; ++b)
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < 64; ++k)
                values[b * kBlock + static_cast<std::size_t>(64 * p + k)] =
                    static_cast<std::int16_t>(codec.Blocks(p)[b].m_data[k]);

    const std::size_t segmentBlocks = static_cast<std::size_t>(rowsPerSegment) * cols;
    if (segmentBlocks > 65535) {
        std::fprintf(stderr, "a segment of %zu blocks is longer than a JPEG restart interval can be\n", segmentBlocks);
        return 2;
    }
    BlockHuffmanCoder::Counts counts;
    for (std::size_t first = 0; first < blocks; first += segmentBlocks)
        BlockHuffmanCoder::Count(values.data() + first * kBlock, std::min(segmentBlocks, blocks - first), counts);
    const BlockHuffmanCoder::Tables tables = BlockHuffmanCoder::Build(counts);
    std::size_t payload = 0;
    std::size_t segments = 0;
    for (std::size_t first = 0; first < blocks; first += segmentBlocks) {
        std::vector<std::uint8_t> segment;
        BlockHuffmanCoder::Encode(values.data() + first * kBlock, std::min(segmentBlocks, blocks - first), tables, segment);
        payload += segment.size();
        ++segments;
    }
    std::vector<std::uint8_t> ourTables;
    BlockHuffmanCoder::WriteTables(tables, ourTables);

    const std::vector<std::uint8_t> jpeg = WriteJpeg(codec, values, static_cast<unsigned>(segmentBlocks));
    const JpegParts parts = Parse(jpeg);
    // libjpeg writes each component's DC then AC table, each once: Y DC, Y AC, chroma
    // DC, chroma AC, the order of WriteTables.
    const bool sameSize = payload == parts.entropyBytes;
    const bool sameTables = ourTables == parts.tables;
    std::printf("%s quality %d: %dx%d, %zu blocks, %zu segments of %d block rows\n", argv[1], quality, codec.Width(),
                codec.Height(), blocks, segments, rowsPerSegment);
    std::printf("  coder: %zu segment bytes, %zu table bytes\n", payload, ourTables.size());
    std::printf("  libjpeg: %zu file bytes, %zu entropy-coded bytes after removing %zu stuffed zeros and %zu restart markers\n",
                jpeg.size(), parts.entropyBytes, parts.stuffed, parts.restarts);
    std::printf("  sizes %s, tables %s\n", sameSize ? "agree" : "DIFFER", sameTables ? "agree" : "DIFFER");
    return sameSize && sameTables ? 0 : 1;
}
