// mzc_digest FILE.mzc | mzc_digest --picture FILE.bmp Q: the SHA-256 of the block
// codec's coefficients, every value as a little-endian int16, the segments' blocks one
// after the other (segment 0 first) as docs/coded-file.md lays them out; for a coded
// file (coder 1 or 2) as this program's coders decode its segments, for a picture as
// the codec quantises it at quality Q. bench/coding/mzc_coefficients.py prints the same
// digest from the document alone: the two agreeing checks the document.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "core/CodecExecution.h"
#include "lab/Sha256.h"
#include "lab/coding/BlockArithmeticCoder.h"
#include "lab/coding/BlockHuffmanCoder.h"
#include "lab/coding/CodedFile.h"
#include "platform/bitmap/BmpReader.h"

namespace {

// Turns each value into two bytes by shifting, low byte first, so the digest does not depend on
// the host's byte order. The cast to unsigned keeps the two's complement bits: -2 becomes 0xFFFE
// and goes in as FE FF.
void AddValues(Sha256& hash, const std::vector<std::int16_t>& values) {
    std::vector<std::uint8_t> bytes(2 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(values[i]);
        bytes[2 * i] = static_cast<std::uint8_t>(v);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    hash.Update(bytes.data(), bytes.size());
}

// Reads four bytes as a little-endian number. Each byte is widened to 32 unsigned bits before its
// shift, so a top byte of 0x80 or more never lands in the sign bit of an int.
std::uint32_t Get32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

// Returns the exit code as well as printing, so a caller can leave with one return statement.
// Failures give 1, wrong usage gives 2 in main.
int Fail(const std::string& message) {
    std::fprintf(stderr, "mzc_digest: %s\n", message.c_str());
    return 1;
}

// Walks the file by pointer: the header, one 4-byte length per segment, the code tables, then the
// segments back to back. Describe has to succeed first, because the reads at fixed offsets below
// rely on its verdict and on its segment count.
int FromFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(std::string("cannot read ") + path);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CodedFile::Description d;
    const Status described = CodedFile::Describe(file.data(), file.size(), &d);
    if (!described.Ok()) return Fail(described.Message());
    if (d.codec != CodedFile::Codec::Block) return Fail("not a block codec file");
    const std::uint8_t* table = file.data() + CodedFile::kHeaderBytes;
    const std::size_t tableBytes = Get32(file.data() + 28);
    // The payload starts after the lengths and the tables: with 3 segments and 100 table bytes, 3
    // * 4 + 100 = 112 bytes past the header.
    const std::uint8_t* segment = table + 4 * static_cast<std::size_t>(d.segments) + tableBytes;
    BlockHuffmanCoder::Tables tables;
    // Just the Huffman decoder takes these tables; for the other coder they stay as constructed
    // and go unused.
    if (d.coder == CodedFile::Coder::Huffman) {
        std::size_t used = 0;
        const Status read =
            BlockHuffmanCoder::ReadTables(table + 4 * static_cast<std::size_t>(d.segments), tableBytes, &used, &tables);
        if (!read.Ok()) return Fail(read.Message());
        // The payload's start was computed from tableBytes, so tables that end earlier would leave
        // unexplained bytes before the first segment.
        if (used != tableBytes) return Fail("code tables shorter than their space");
    }
    // Rounds up, so a partly filled last column still counts as a block: a width of 17 gives 3
    // columns.
    const std::int32_t cols = (d.width + 7) / 8;
    Sha256 hash;
    std::size_t values = 0;
    for (std::int32_t s = 0; s < d.segments; ++s) {
        const std::int32_t first = s * d.segmentRows;
        // The last segment may be shorter. With height 100 and 64 rows per segment, segment 1
        // covers rows 64 to 100, which is 107 / 8 - 64 / 8 = 13 - 8 = 5 block rows.
        const std::int32_t last = std::min(d.height, first + d.segmentRows);
        const std::size_t blocks = static_cast<std::size_t>((last + 7) / 8 - first / 8) * static_cast<std::size_t>(cols);
        // A block holds 192 values, three planes of 64.
        std::vector<std::int16_t> buffer(blocks * 192);
        const std::size_t length = Get32(table + 4 * static_cast<std::size_t>(s));
        const Status status = d.coder == CodedFile::Coder::Huffman
                                  ? BlockHuffmanCoder::Decode(segment, length, tables, buffer.data(), blocks)
                                  : BlockArithmeticCoder::Decode(segment, length, buffer.data(), blocks, cols);
        if (!status.Ok()) return Fail("segment " + std::to_string(s) + ": " + status.Message());
        AddValues(hash, buffer);
        values += buffer.size();
        // Segments have no stored offsets, so each start follows from the lengths before it.
        segment += length;
    }
    std::printf("%s  %zu values, %d segments, coder %d\n", hash.HexDigest().c_str(), values, d.segments,
                static_cast<int>(d.coder));
    return 0;
}

int FromPicture(const char* path, int quality) {
    BmpReader::Result loaded = BmpReader::LoadFile(path);
    if (!loaded.status.Ok()) return Fail(loaded.status.Message());
    const PixelBuffer& pixels = loaded.bitmap->Pixels();
    const CBlockCodec codec(pixels);
    const CBlockCodec::Run run{CodecRun::ScaleForQuality(quality), CodecExecution::FromEnvironment()};
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(codec.BlockCols()) * 192);
    Sha256 hash;
    std::size_t values = 0;
    // Goes one block row at a time to keep the buffer small. SHA-256 depends on the byte sequence
    // and not on how it is split into updates, so the result can equal FromFile's whatever the
    // segment height.
    for (std::int32_t i = 0; i < codec.BlockRows(); ++i) {
        codec.QuantisedRows(run, i, i + 1, buffer.data());
        AddValues(hash, buffer);
        values += buffer.size();
    }
    std::printf("%s  %zu values, quality %d\n", hash.HexDigest().c_str(), values, quality);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) return FromFile(argv[1]);
    if (argc == 4 && std::string(argv[1]) == "--picture") {
        const int quality = std::atoi(argv[3]);
        // Text that is not a number reads as 0 from atoi and is turned away here too.
        if (quality < 1 || quality > 99) return Fail("quality 1..99");
        return FromPicture(argv[2], quality);
    }
    std::fprintf(stderr, "usage: mzc_digest FILE.mzc | mzc_digest --picture FILE.bmp Q\n");
    return 2;
}
