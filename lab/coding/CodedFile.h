#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/CodecExecution.h"
#include "core/PixelBuffer.h"
#include "core/RowSink.h"
#include "core/Status.h"

// The coded-picture file (.mzc): one codec step applied to a picture as loaded, its
// integer coefficients entropy-coded in segments that code and decode on their own,
// so that both directions run on every thread; the same bytes for every thread count
// and path. docs/coded-file.md describes every byte.
class CodedFile {
public:
    enum class Codec : std::uint8_t { Block = 1, Wavelet = 2 };
    enum class Coder : std::uint8_t { Huffman = 1, Arithmetic = 2, Context = 3 };

    // What a file's fixed header says, every field checked (Describe).
    struct Description {
        Codec codec = Codec::Block;
        Coder coder = Coder::Huffman;
        std::int32_t quality = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t segmentRows = 0;  // picture rows per segment, a multiple of 16
        std::int32_t segments = 0;
    };

    static constexpr std::uint8_t kVersion = 1;
    static constexpr std::size_t kHeaderBytes = 32;

    // Whether the bytes start with the file's signature (what the file is, not
    // whether it is whole).
    static bool HasSignature(const std::uint8_t* data, std::size_t size);

    // The segment height the encoder chooses for a picture: a multiple of 16 rows, so
    // that segments hold whole block rows and whole wavelet tiles; at least 64 rows
    // and about 2^19 pixels, so that the adaptive coders' contexts have settled long
    // before a segment ends; no more than 48 segments, and no taller than the picture
    // needs (in 16s, at least 64). A 24-megapixel picture
    // 6000 wide gets 42 segments of 96 rows (work for every thread).
    static std::int32_t SegmentRows(std::int32_t width, std::int32_t height);

    // The file for the block codec (Huffman or Arithmetic) at quality 1..99 of
    // `loaded`, or for the wavelet codec (Context) at quality 1..100. Throws
    // std::bad_alloc when working memory cannot be had.
    static std::vector<std::uint8_t> Encode(const PixelBuffer& loaded, Codec codec, Coder coder, std::int32_t quality,
                                            const CodecExecution::Settings& execution);

    // The same for coefficients from elsewhere: `blockRows(rowBegin, rowEnd, out)`
    // writes the block codec's quantised coefficients of those block rows as
    // CBlockCodec::QuantisedRows lays them out; `waveletRows(rowBegin, rowEnd,
    // planes, stride)` the wavelet codec's thresholded decomposition of those picture
    // rows as WaveletTiles::Coefficients lays it out. Called on any thread, each range
    // possibly more than once. `segmentRows` 0 takes SegmentRows(); otherwise a
    // positive multiple of 16.
    using BlockRows = std::function<void(std::int32_t rowBegin, std::int32_t rowEnd, std::int16_t* out)>;
    using WaveletRows = std::function<void(std::int32_t rowBegin, std::int32_t rowEnd, std::int16_t* const planes[3],
                                           std::ptrdiff_t stride)>;
    static std::vector<std::uint8_t> EncodeBlock(std::int32_t width, std::int32_t height, Coder coder,
                                                 std::int32_t quality, const BlockRows& blockRows, int threads,
                                                 std::int32_t segmentRows = 0);
    static std::vector<std::uint8_t> EncodeWavelet(std::int32_t width, std::int32_t height, std::int32_t quality,
                                                   const WaveletRows& waveletRows, int threads,
                                                   std::int32_t segmentRows = 0);

    // The size of the file EncodeBlock writes with Huffman codes, from the symbols'
    // counts alone: each segment's bits are its symbols' code lengths and extra bits,
    // so no segment is coded. For tools that only need the size (a sweep's points).
    static std::uint64_t HuffmanBytes(std::int32_t width, std::int32_t height, const BlockRows& blockRows,
                                      int threads);

    // Checks the header, the segment table, the file's length and its checksum, and
    // fills `description`; fails with "damaged coded file: ..." or "not a coded
    // file". Allocates nothing.
    static Status Describe(const std::uint8_t* data, std::size_t size, Description* description);

    // The working memory Decode takes beside the pixels and the file on `threads`
    // threads: one segment's coefficients per thread at work.
    static std::uint64_t WorkingBytes(const Description& description, int threads);

    // The picture a file holds, written into `pixels` (of the described size), after
    // Describe has accepted the same bytes; `rows` hears of each segment's rows once
    // they are written. Fails with "damaged coded file: ..." when a segment does not
    // decode, and the pixels are then not to be used.
    static Status Decode(const std::uint8_t* data, std::size_t size, const Description& description,
                         const PixelBuffer& pixels, const CodecExecution::Settings& execution, RowSink rows = {});
};
