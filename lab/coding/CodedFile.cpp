/*
 * Cuts a picture into horizontal segments, codes each into its own byte vector on the worker pool,
 * then lays header, segment lengths, code tables, payloads and checksum end to end. Huffman coding
 * needs two passes over the picture, because one set of tables serves all segments; the other
 * coders need one. Reading runs in two steps: Describe proves that the fields, lengths and
 * checksum agree with the size, and Decode then follows those lengths without testing them again.
 * Within the parallel loops a segment writes only its own slot, buffer or picture rows, so the
 * loops take no lock.
 */
#include "lab/coding/CodedFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/WaveletTiles.h"
#include "core/CWorkerPool.h"
#include "lab/coding/BlockArithmeticCoder.h"
#include "lab/coding/BlockHuffmanCoder.h"
#include "lab/coding/Crc32c.h"
#include "lab/coding/WaveletCoder.h"

namespace {

constexpr std::uint8_t kSignature[8] = {0x8A, 'M', 'Z', 'C', 0x0D, 0x0A, 0x1A, 0x0A};

// Shifts rather than a copy of the integer, so the low byte comes first on every processor: 0x120
// is stored as 20 01 00 00.
void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each byte is widened to 32 unsigned bits before its shift; a plain uint8_t would become a signed
// int, and a top byte of 0x80 or more would run into the sign bit.
std::uint32_t Get32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

// Sizes up to 2^31 - 1 are legal in a file's header: sums in 64 bits.
std::int32_t BlockCols(std::int32_t width) { return static_cast<std::int32_t>((std::int64_t{width} + 7) / 8); }
// Rounds up, so a block row that the picture fills only partly still counts: row 96 gives 12, row
// 100 gives 13.
std::int32_t BlockRowsTo(std::int32_t row) { return static_cast<std::int32_t>((std::int64_t{row} + 7) / 8); }
// Rounds up as well: 1000 rows in segments of 96 make 11, the last with 40 rows. `rows` must be
// positive.
std::int32_t SegmentCount(std::int32_t height, std::int32_t rows) {
    return static_cast<std::int32_t>((std::int64_t{height} + rows - 1) / rows);
}

// The rows of segment s: picture rows [first, last), block rows [first / 8, (last + 7) / 8).
struct SegmentRange {
    std::int32_t first;
    std::int32_t last;
};
// For s below SegmentCount the first row is below the height and fits in 32 bits, but first + rows
// may not, so the minimum is taken in 64. With 96 rows and height 1000, segment 10 is [960, 1000).
SegmentRange Segment(std::int32_t s, std::int32_t rows, std::int32_t height) {
    const std::int64_t first = std::int64_t{s} * rows;
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(std::min<std::int64_t>(height, first + rows))};
}

// r.first / 8 is exact because segment heights are multiples of 16. For width 100 and rows [960,
// 1000) there are 125 - 120 = 5 block rows of 13 blocks, so 5 * 13 * 192 = 12480 values.
std::size_t BlockValues(std::int32_t width, const SegmentRange& r) {
    const std::int32_t blockRows = BlockRowsTo(r.last) - r.first / 8;
    return static_cast<std::size_t>(blockRows) * static_cast<std::size_t>(BlockCols(width)) * 3 * 64;
}

// The fixed header, the segment table, the tables, the segments and the checksum.
std::vector<std::uint8_t> Assemble(CodedFile::Codec codec, CodedFile::Coder coder, std::int32_t quality,
                                   std::int32_t width, std::int32_t height, std::int32_t rows,
                                   const std::vector<std::uint8_t>& tables,
                                   const std::vector<std::vector<std::uint8_t>>& segments) {
    // The exact size is known before anything is written, so the buffer is allocated once and `at`
    // ends exactly 4 bytes before its end, where the checksum goes.
    std::size_t total = CodedFile::kHeaderBytes + 4 * segments.size() + tables.size() + 4;
    for (const auto& s : segments) total += s.size();
    std::vector<std::uint8_t> file(total);
    std::uint8_t* at = file.data();
    std::memcpy(at, kSignature, sizeof kSignature);
    at[8] = CodedFile::kVersion;
    at[9] = static_cast<std::uint8_t>(codec);
    at[10] = static_cast<std::uint8_t>(coder);
    at[11] = static_cast<std::uint8_t>(quality);
    Put32(at + 12, static_cast<std::uint32_t>(width));
    Put32(at + 16, static_cast<std::uint32_t>(height));
    Put32(at + 20, static_cast<std::uint32_t>(rows));
    Put32(at + 24, static_cast<std::uint32_t>(segments.size()));
    Put32(at + 28, static_cast<std::uint32_t>(tables.size()));
    at += CodedFile::kHeaderBytes;
    // Only lengths are stored; Decode gets each segment's position by adding up the lengths before
    // it, so the payloads below must follow in this same order.
    for (const auto& s : segments) {
        Put32(at, static_cast<std::uint32_t>(s.size()));
        at += 4;
    }
    // An empty vector may give a null data(), which memcpy does not accept even for zero bytes;
    // the same holds for the segments below.
    if (!tables.empty()) std::memcpy(at, tables.data(), tables.size());
    at += tables.size();
    for (const auto& s : segments) {
        if (!s.empty()) std::memcpy(at, s.data(), s.size());
        at += s.size();
    }
    // Covers all bytes before it, the header and segment lengths included, so it has to be
    // computed last.
    Put32(at, Crc32c::Extend(0, file.data(), total - 4));
    return file;
}

Status Damaged(const std::string& what) { return Status::Error("damaged coded file: " + what); }

// The first failure by segment order, whichever thread saw it first, so that the
// message is the same on every run.
class FirstFailure {
public:
    explicit FirstFailure(std::size_t segments) : m_messages(segments) {}
    // A segment is handled by one thread and has its own slot, so the string needs no lock. The
    // prefix keeps the slot non-empty even when the status carries no text, which is how Result
    // recognises a failure.
    void Fail(std::size_t segment, const Status& status) {
        m_messages[segment] = "segment " + std::to_string(segment) + ": " + status.Message();
        m_failed.store(true, std::memory_order_relaxed);
    }
    // Only a hint to stop starting work, so relaxed order is enough: the messages themselves are
    // read after the parallel loop has returned.
    bool Failed() const { return m_failed.load(std::memory_order_relaxed); }
    Status Result() const {
        for (const std::string& m : m_messages)
            if (!m.empty()) return Damaged(m);
        return {};
    }

private:
    std::vector<std::string> m_messages;
    std::atomic<bool> m_failed{false};
};

}  // namespace

// The size is tested first, so memcmp never reads past a shorter input.
bool CodedFile::HasSignature(const std::uint8_t* data, std::size_t size) {
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

std::int32_t CodedFile::SegmentRows(std::int32_t width, std::int32_t height) {
    const auto multiple16 = [](std::int64_t rows) { return (rows + 15) / 16 * 16; };
    // Enough rows for 2^19 pixels, rounded up to 16s. Width 6000 needs 88 rows and gets 96, which
    // cuts a height of 4000 into 42 segments. The width is a divisor and must be positive.
    std::int64_t rows = std::max<std::int64_t>(64, multiple16(((std::int64_t{1} << 19) + width - 1) / width));
    // Taller segments when there would be more than 48. At 6000 x 10000, 96 rows would make 105
    // segments; 10000 / 48 rounds up to 209, then to 224 rows, which makes 45. Rounding the height
    // up can only lower the count.
    if ((height + rows - 1) / rows > 48) rows = multiple16((std::int64_t{height} + 47) / 48);
    // A picture of one segment: as tall as the picture, in 16s, at least 64.
    rows = std::min(rows, std::max<std::int64_t>(64, multiple16(height)));
    return static_cast<std::int32_t>(rows);
}

std::vector<std::uint8_t> CodedFile::EncodeBlock(std::int32_t width, std::int32_t height, Coder coder,
                                                 std::int32_t quality, const BlockRows& blockRows, int threads,
                                                 std::int32_t segmentRows) {
    // A caller's height is taken as it is. It must be a multiple of 16: the block row arithmetic
    // divides by 8 exactly, and Describe refuses a file with any other height.
    const std::int32_t rows = segmentRows > 0 ? segmentRows : SegmentRows(width, height);
    const std::int32_t count = SegmentCount(height, rows);
    const std::int32_t cols = BlockCols(width);
    std::vector<std::vector<std::uint8_t>> segments(static_cast<std::size_t>(count));
    std::vector<std::uint8_t> tables;
    // Fills the calling thread's own buffer with one segment's coefficients and returns its number
    // of blocks. It runs on several threads at once, and so does the caller's blockRows.
    auto coefficients = [&](std::int32_t s, std::vector<std::int16_t>& buffer) {
        const SegmentRange r = Segment(s, rows, height);
        buffer.resize(BlockValues(width, r));
        blockRows(r.first / 8, BlockRowsTo(r.last), buffer.data());
        return buffer.size() / (3 * 64);
    };
    if (coder == Coder::Huffman) {
        // Tables from the whole picture's symbols, then the segments with them: the
        // coefficients are made twice rather than kept (6 bytes per pixel).
        std::vector<BlockHuffmanCoder::Counts> counts(segments.size());
        // First pass: one Counts per segment, so the threads share no counter; they are added up
        // once the loop is done.
        CWorkerPool::For(threads, count, [&](std::int64_t s) {
            std::vector<std::int16_t> buffer;
            const std::size_t blocks = coefficients(static_cast<std::int32_t>(s), buffer);
            BlockHuffmanCoder::Count(buffer.data(), blocks, counts[static_cast<std::size_t>(s)]);
        });
        BlockHuffmanCoder::Counts all;
        // The magnitudes are ORed, and the limit 2^14 - 1 is all ones, so the sum is in range
        // exactly when every single value is: 16383 | 1 stays 16383, while one 16384 sets a bit
        // above the limit.
        for (const auto& c : counts) all += c;
        // The codec's coefficients always fit (CBlockCodec::kLargestQuantised); a
        // caller's that do not would have no code.
        if (!all.InRange()) throw std::invalid_argument("block coefficients beyond the coded file's range");
        const BlockHuffmanCoder::Tables built = BlockHuffmanCoder::Build(all);
        BlockHuffmanCoder::WriteTables(built, tables);
        // Second pass, with `built` only read by the threads. blockRows must give the same
        // coefficients as in the first pass, otherwise a symbol may turn up that was never counted
        // and has no code.
        CWorkerPool::For(threads, count, [&](std::int64_t s) {
            std::vector<std::int16_t> buffer;
            const std::size_t blocks = coefficients(static_cast<std::int32_t>(s), buffer);
            BlockHuffmanCoder::Encode(buffer.data(), blocks, built, segments[static_cast<std::size_t>(s)]);
        });
    } else {
        // This coder takes no tables from the file, so one pass is enough. `tables` stays empty,
        // as Describe demands for every coder but Huffman.
        CWorkerPool::For(threads, count, [&](std::int64_t s) {
            std::vector<std::int16_t> buffer;
            const std::size_t blocks = coefficients(static_cast<std::int32_t>(s), buffer);
            BlockArithmeticCoder::Encode(buffer.data(), blocks, cols, segments[static_cast<std::size_t>(s)]);
        });
    }
    return Assemble(Codec::Block, coder, quality, width, height, rows, tables, segments);
}

std::uint64_t CodedFile::HuffmanBytes(std::int32_t width, std::int32_t height, const BlockRows& blockRows,
                                      int threads) {
    const std::int32_t rows = SegmentRows(width, height);
    const std::int32_t count = SegmentCount(height, rows);
    // Kept per segment even though the codes come from the sum, because each segment is filled up
    // to whole bytes on its own: two segments of 9 bits take 4 bytes, not the 3 that 18 bits
    // would.
    std::vector<BlockHuffmanCoder::Counts> counts(static_cast<std::size_t>(count));
    CWorkerPool::For(threads, count, [&](std::int64_t s) {
        const SegmentRange r = Segment(static_cast<std::int32_t>(s), rows, height);
        std::vector<std::int16_t> buffer(BlockValues(width, r));
        blockRows(r.first / 8, BlockRowsTo(r.last), buffer.data());
        BlockHuffmanCoder::Count(buffer.data(), buffer.size() / (3 * 64), counts[static_cast<std::size_t>(s)]);
    });
    BlockHuffmanCoder::Counts all;
    for (const auto& c : counts) all += c;
    const BlockHuffmanCoder::Tables tables = BlockHuffmanCoder::Build(all);
    // The tables are really written out, as their length depends on the codes and is part of the
    // size.
    std::vector<std::uint8_t> tableBytes;
    BlockHuffmanCoder::WriteTables(tables, tableBytes);
    // A DC symbol is its category, the count of extra bits; an AC symbol RRRRSSSS has
    // SSSS of them (none for the end of a block and the run of 16 zeros).
    std::uint64_t total = kHeaderBytes + 4 * static_cast<std::uint64_t>(count) + tableBytes.size() + 4;
    for (const auto& c : counts) {
        std::uint64_t bits = 0;
        for (int t = 0; t < 2; ++t) {
            // Stops before the last slot, which only counts values out of range; the AC loop does
            // the same at 256. Symbols that never occur are skipped, as they need not have a code.
            for (int symbol = 0; symbol < 16; ++symbol)
                if (c.dc[t][symbol] != 0) bits += c.dc[t][symbol] * static_cast<std::uint64_t>(tables.dc[t].Length(symbol) + symbol);
            // An example: symbol 0x23 with a code of 5 bits, seen 10 times, adds 10 * (5 + 3) = 80
            // bits.
            for (int symbol = 0; symbol < 256; ++symbol)
                if (c.ac[t][symbol] != 0)
                    bits += c.ac[t][symbol] * static_cast<std::uint64_t>(tables.ac[t].Length(symbol) + (symbol & 15));
        }
        total += (bits + 7) / 8;
    }
    return total;
}

std::vector<std::uint8_t> CodedFile::EncodeWavelet(std::int32_t width, std::int32_t height, std::int32_t quality,
                                                   const WaveletRows& waveletRows, int threads,
                                                   std::int32_t segmentRows) {
    const std::int32_t rows = segmentRows > 0 ? segmentRows : SegmentRows(width, height);
    const std::int32_t count = SegmentCount(height, rows);
    std::vector<std::vector<std::uint8_t>> segments(static_cast<std::size_t>(count));
    CWorkerPool::For(threads, count, [&](std::int64_t s) {
        const SegmentRange r = Segment(static_cast<std::int32_t>(s), rows, height);
        // Unlike the block path there is no padding: a plane has exactly the segment's picture
        // rows and the picture's width, so the stride is the width.
        const std::size_t plane = static_cast<std::size_t>(r.last - r.first) * static_cast<std::size_t>(width);
        std::vector<std::int16_t> buffer(3 * plane);
        // The three planes lie one after another in a single buffer; waveletRows fills them
        // through these pointers and the band below hands the same ones to the coder.
        std::int16_t* const planes[3] = {buffer.data(), buffer.data() + plane, buffer.data() + 2 * plane};
        waveletRows(r.first, r.last, planes, width);
        const WaveletCoder::Band band{width, height, r.first, r.last, {planes[0], planes[1], planes[2]}, width};
        WaveletCoder::Encode(band, segments[static_cast<std::size_t>(s)]);
    });
    return Assemble(Codec::Wavelet, Coder::Context, quality, width, height, rows, {}, segments);
}

std::vector<std::uint8_t> CodedFile::Encode(const PixelBuffer& loaded, Codec codec, Coder coder, std::int32_t quality,
                                            const CodecExecution::Settings& execution) {
    // Any codec but Block takes the wavelet path, where `coder` is not looked at: the file is
    // always marked Context.
    if (codec == Codec::Block) {
        const CBlockCodec blocks(loaded);  // its coefficient storage is never touched
        const CBlockCodec::Run run{CodecRun::ScaleForQuality(quality), execution};
        // The lambda refers to `blocks` and `run` on this stack, which is enough because
        // EncodeBlock calls it only before returning.
        return EncodeBlock(
            loaded.width, loaded.height, coder, quality,
            [&](std::int32_t first, std::int32_t last, std::int16_t* out) { blocks.QuantisedRows(run, first, last, out); },
            execution.threads);
    }
    const float threshold = CodecRun::ThresholdForQuality(quality);
    return EncodeWavelet(
        loaded.width, loaded.height, quality,
        [&](std::int32_t first, std::int32_t last, std::int16_t* const planes[3], std::ptrdiff_t stride) {
            WaveletTiles::Coefficients(loaded, threshold, first, last, planes, stride);
        },
        execution.threads);
}

// The tests are ordered so that each read is covered by an earlier one. A wrong signature or
// version is reported as such, not as damage.
Status CodedFile::Describe(const std::uint8_t* data, std::size_t size, Description* description) {
    if (!HasSignature(data, size)) return Status::Error("not a coded file");
    // The header plus the checksum is the least a file can have; past this test, all fixed fields
    // can be read.
    if (size < kHeaderBytes + 4) return Damaged("the header is cut short");
    if (data[8] != kVersion) return Status::Error("coded file of format version " + std::to_string(data[8]) +
                                                  " (this program reads version " + std::to_string(kVersion) + ")");
    Description d;
    const std::uint8_t codec = data[9];
    const std::uint8_t coder = data[10];
    if (codec != 1 && codec != 2) return Damaged("unknown codec " + std::to_string(codec));
    d.codec = static_cast<Codec>(codec);
    // Codec 1 goes with coders 1 and 2, codec 2 only with coder 3, so Decode can choose by the
    // codec first and need not test the pair.
    const bool coderFits = codec == 1 ? (coder == 1 || coder == 2) : coder == 3;
    if (!coderFits) return Damaged("unknown coder " + std::to_string(coder) + " for its codec");
    d.coder = static_cast<Coder>(coder);
    d.quality = data[11];
    if (d.quality < 1 || d.quality > (d.codec == Codec::Block ? 99 : 100))
        return Damaged("quality " + std::to_string(d.quality) + " out of range");
    // Read as unsigned, so a value above 2^31 - 1 shows up as too large rather than negative, and
    // the casts to int32_t at the end keep their values.
    const std::uint32_t width = Get32(data + 12);
    const std::uint32_t height = Get32(data + 16);
    const std::uint32_t rows = Get32(data + 20);
    const std::uint32_t segments = Get32(data + 24);
    const std::uint32_t tableBytes = Get32(data + 28);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return Damaged("picture size " + std::to_string(width) + " x " + std::to_string(height));
    if (rows == 0 || rows % 16 != 0 || rows > 0x7FFFFFF0u) return Damaged("segment height " + std::to_string(rows));
    // The limits just tested keep this sum within 32 bits: at most 0x7FFFFFFF + 0x7FFFFFF0 =
    // 0xFFFFFFEF. The rows are also known not to be 0 here.
    if (segments != (height + rows - 1) / rows) return Damaged("segment count does not fit the picture");
    if ((d.coder == Coder::Huffman) != (tableBytes != 0)) return Damaged("code tables where none belong, or none");
    // Every quantity below is at most 2^31 * 4 + 2^32: no overflow in 64 bits.
    const std::uint64_t fixed = kHeaderBytes + std::uint64_t{4} * segments + tableBytes + 4;
    // Must come before the loop below, which reads the whole segment table.
    if (fixed > size) return Damaged("cut short in its segment table");
    std::uint64_t total = fixed;
    for (std::uint32_t s = 0; s < segments; ++s) total += Get32(data + kHeaderBytes + 4 * std::size_t{s});
    // Lengths that add up to exactly the file's size put each segment inside it; Decode's offsets
    // rest on this.
    if (total > size) return Damaged("cut short (" + std::to_string(size) + " of " + std::to_string(total) + " bytes)");
    if (total < size) return Damaged("bytes after its end");
    // Left to the end because it reads the whole file, while the tests before it touch only the
    // header and the segment table.
    if (Crc32c::Extend(0, data, size - 4) != Get32(data + size - 4)) return Damaged("checksum does not match");
    // The caller's description is written only after all tests have passed; a refused file leaves
    // it as it was.
    d.width = static_cast<std::int32_t>(width);
    d.height = static_cast<std::int32_t>(height);
    d.segmentRows = static_cast<std::int32_t>(rows);
    d.segments = static_cast<std::int32_t>(segments);
    *description = d;
    return {};
}

std::uint64_t CodedFile::WorkingBytes(const Description& d, int threads) {
    // A segment can be taller than the picture, so the padded height caps it. A 100 x 50 picture
    // in one segment of 64 rows counts 56 rows of 104 values: 56 * 104 * 3 * 2 = 34944 bytes.
    // Wavelet buffers are not padded, so for them this is an upper bound.
    const std::uint64_t rows = std::min<std::uint64_t>(static_cast<std::uint64_t>(d.segmentRows),
                                                     static_cast<std::uint64_t>(BlockRowsTo(d.height)) * 8);
    const std::uint64_t width = static_cast<std::uint64_t>(BlockCols(d.width)) * 8;
    // No more threads can be busy than there are segments, and at least one is counted even for a
    // thread count of 0.
    const std::uint64_t busy = static_cast<std::uint64_t>(std::max(1, std::min(threads, d.segments)));
    return busy * rows * width * 3 * sizeof(std::int16_t);
}

// Needs a description that Describe filled from these same bytes: the size is not looked at again,
// and the table length and segment lengths are used as they stand.
Status CodedFile::Decode(const std::uint8_t* data, std::size_t size, const Description& d, const PixelBuffer& pixels,
                         const CodecExecution::Settings& execution, RowSink rows) {
    (void)size;
    const std::uint8_t* table = data + kHeaderBytes;
    const std::size_t tableBytes = Get32(data + 28);
    const std::uint8_t* payload = table + 4 * static_cast<std::size_t>(d.segments) + tableBytes;
    // One entry more than segments, so segment s is [offsets[s], offsets[s + 1]) for the last one
    // too. Lengths 10, 0 and 7 give 0, 10, 10, 17.
    std::vector<std::size_t> offsets(static_cast<std::size_t>(d.segments) + 1, 0);
    for (std::size_t s = 0; s < offsets.size() - 1; ++s) offsets[s + 1] = offsets[s] + Get32(table + 4 * s);
    FirstFailure failure(offsets.size() - 1);

    if (d.codec == Codec::Block) {
        // Filled before the loop and then only read by the threads; the arithmetic coder leaves it
        // as constructed.
        BlockHuffmanCoder::Tables tables;
        if (d.coder == Coder::Huffman) {
            std::size_t used = 0;
            const Status read = BlockHuffmanCoder::ReadTables(table + 4 * static_cast<std::size_t>(d.segments),
                                                              tableBytes, &used, &tables);
            if (!read.Ok()) return Damaged(read.Message());
            // The tables must take up their space exactly, since the payload's start was worked
            // out from the stored length, not from what was read.
            if (used != tableBytes) return Damaged("code tables shorter than their space");
        }
        const CBlockCodec codec(pixels);
        const CBlockCodec::Run run{CodecRun::ScaleForQuality(d.quality), execution};
        const std::int32_t cols = BlockCols(d.width);
        CWorkerPool::For(execution.threads, d.segments, [&](std::int64_t item) {
            const auto s = static_cast<std::size_t>(item);
            // Segments already running when another fails still finish, so `rows` may have heard
            // of some of them although Decode returns an error.
            if (failure.Failed()) return;
            const SegmentRange r = Segment(static_cast<std::int32_t>(s), d.segmentRows, d.height);
            // One such buffer lives per running segment, which is the memory WorkingBytes counts.
            std::vector<std::int16_t> buffer(BlockValues(d.width, r));
            const std::size_t blocks = buffer.size() / (3 * 64);
            const std::uint8_t* bytes = payload + offsets[s];
            const std::size_t length = offsets[s + 1] - offsets[s];
            const Status status = d.coder == Coder::Huffman
                                      ? BlockHuffmanCoder::Decode(bytes, length, tables, buffer.data(), blocks)
                                      : BlockArithmeticCoder::Decode(bytes, length, buffer.data(), blocks, cols);
            // Tested before the coefficients are used, because a failed decode leaves the buffer's
            // contents unspecified.
            if (!status.Ok()) {
                failure.Fail(s, status);
                return;
            }
            codec.DecompressRows(buffer.data(), run, r.first / 8, BlockRowsTo(r.last), pixels);
            // Called on the worker thread after the pixels are written, so segments can be
            // announced out of order. The second argument is a number of rows, not an end row.
            rows(r.first, r.last - r.first);
        });
        return failure.Result();
    }

    // The same steps as for blocks, but with planes of exactly the picture's width and no code
    // tables.
    CWorkerPool::For(execution.threads, d.segments, [&](std::int64_t item) {
        const auto s = static_cast<std::size_t>(item);
        if (failure.Failed()) return;
        const SegmentRange r = Segment(static_cast<std::int32_t>(s), d.segmentRows, d.height);
        const std::size_t plane = static_cast<std::size_t>(r.last - r.first) * static_cast<std::size_t>(d.width);
        std::vector<std::int16_t> buffer(3 * plane);
        std::int16_t* const planes[3] = {buffer.data(), buffer.data() + plane, buffer.data() + 2 * plane};
        // The band's pointers lead into `buffer`, so Decode fills the planes that FromCoefficients
        // reads below.
        const WaveletCoder::Band band{d.width, d.height, r.first, r.last, {planes[0], planes[1], planes[2]}, d.width};
        const Status status = WaveletCoder::Decode(payload + offsets[s], offsets[s + 1] - offsets[s], band);
        if (!status.Ok()) {
            failure.Fail(s, status);
            return;
        }
        WaveletTiles::FromCoefficients(planes, d.width, r.first, r.last, pixels);
        rows(r.first, r.last - r.first);
    });
    return failure.Result();
}
