/*
 * Gets file sizes by running the CodedFile coders and keeping only the byte counts. Both codecs
 * hand over their coefficients through a callback that fills 16-bit values for a requested range
 * of rows, and Of turns each count into a CodedSize.
 */
#include "lab/CodedSizes.h"

#include <atomic>

#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/WaveletTiles.h"
#include "lab/coding/CodedFile.h"

// Bits per pixel over the whole picture: 1000 bytes at 100 x 80 give 8000 / 8000 = 1.0.
CodedSize CodedSizes::Of(std::size_t bytes, std::int32_t width, std::int32_t height) {
    CodedSize size;
    size.available = true;
    size.bytes = bytes;
    size.bpp = 8.0 * static_cast<double>(bytes) / (static_cast<double>(width) * static_cast<double>(height));
    return size;
}

void CodedSizes::Block(const CBlockCodec& codec, std::int32_t quality, bool arith, int threads, Rate* rate) {
    const std::int32_t cols = codec.BlockCols();
    // The codec's coefficients are whole numbers within 16 bits (CBlockCodec::kLargestQuantised).
    const CodedFile::BlockRows rows = [&](std::int32_t first, std::int32_t last, std::int16_t* out) {
        // Writes 192 values per block, its three planes one after another, so `out` moves on by
        // 192 x cols for each block row; `last` is exclusive.
        for (std::int32_t i = first; i < last; ++i)
            for (std::int32_t j = 0; j < cols; ++j) {
                const std::size_t b = static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) +
                                      static_cast<std::size_t>(j);
                for (int p = 0; p < 3; ++p)
                    for (int k = 0; k < 64; ++k) *out++ = static_cast<std::int16_t>(codec.Blocks(p)[b].m_data[k]);
            }
    };
    const std::int32_t w = codec.Width();
    const std::int32_t h = codec.Height();
    rate->coded = Of(CodedFile::HuffmanBytes(w, h, rows, threads), w, h);
    rate->coder = "huffman";
    // Without `arith` the field rate->arith is left as the caller set it. Quality matters only to
    // this coder call.
    if (arith) rate->arith = Of(CodedFile::EncodeBlock(w, h, CodedFile::Coder::Arithmetic, quality, rows, threads).size(), w, h);
}

CodedSize CodedSizes::Wavelet(const std::int32_t* const planes[3], std::int32_t width, std::int32_t height,
                              std::int32_t quality, int threads) {
    // Atomic because the callback may run on several threads. It only ever goes from true to
    // false, so relaxed stores are enough, and it is read after EncodeWavelet has returned. One
    // range that does not fit drops the size of the whole picture.
    std::atomic<bool> fits{true};
    const std::vector<std::uint8_t> file = CodedFile::EncodeWavelet(
        width, height, quality,
        [&](std::int32_t first, std::int32_t last, std::int16_t* const out[3], std::ptrdiff_t stride) {
            if (WaveletTiles::FromLayout(planes, width, height, first, last, out, stride)) return;
            // Not a file's values: the coder gets neutral ones, and the size is dropped.
            fits.store(false, std::memory_order_relaxed);
            for (int k = 0; k < 3; ++k)
                for (std::int32_t y = 0; y < last - first; ++y)
                    for (std::int32_t x = 0; x < width; ++x) out[k][y * stride + x] = 128;
        },
        threads);
    return fits.load() ? Of(file.size(), width, height) : CodedSize{};
}
