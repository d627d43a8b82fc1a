// block_arith_ratio [--band-rows N] BMP...: for each picture and quality 30, 40, .., 90,
// the size of the block codec's coefficients coded by BlockArithmeticCoder against the
// size the same coefficients take with sequential Huffman coding and tables optimised
// for the picture (two DC and two AC tables, Y and chroma; code lengths built and
// limited to 16 bits the standard way, a code point kept free of all ones; no table
// headers, no byte stuffing, each band padded to a byte), and the coder's speed in
// nanoseconds per coefficient. Bands are N block rows (0, the default: the whole
// picture), each one segment, DC predictions reset at each. Every segment is decoded
// and compared.

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "core/CodecExecution.h"
#include "lab/coding/BlockArithmeticCoder.h"
#include "platform/bitmap/BmpReader.h"

namespace {

constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

int Category(int value) { return static_cast<int>(std::bit_width(static_cast<unsigned>(value < 0 ? -value : value))); }

// Code lengths for 256 symbols from their counts: the merging of the two least
// frequent, with one reserved symbol of count 1 so that no code is all ones, then the
// lengths over 16 moved up the tree and the reserved code removed.
std::vector<int> CodeLengths(const std::vector<std::uint64_t>& counts) {
    std::vector<std::uint64_t> freq(257, 0);
    std::copy(counts.begin(), counts.end(), freq.begin());
    freq[256] = 1;
    std::vector<int> size(257, 0), others(257, -1);
    for (;;) {
        int v1 = -1, v2 = -1;
        for (int v = 0; v < 257; ++v)
            if (freq[v] > 0 && (v1 < 0 || freq[v] <= freq[v1])) v1 = v;
        for (int v = 0; v < 257; ++v)
            if (v != v1 && freq[v] > 0 && (v2 < 0 || freq[v] <= freq[v2])) v2 = v;
        if (v2 < 0) break;
        freq[v1] += freq[v2];
        freq[v2] = 0;
        int v = v1;
        for (;;) {
            ++size[v];
            if (others[v] < 0) break;
            v = others[v];
        }
        others[v] = v2;
        for (v = v2;; v = others[v]) {
            ++size[v];
            if (others[v] < 0) break;
        }
    }
    std::vector<int> bits(33, 0);
    for (int v = 0; v < 257; ++v)
        if (size[v] > 0) ++bits[size[v]];
    for (int i = 32; i > 16; --i)
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0) --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    int last = 16;
    while (bits[last] == 0) --last;
    --bits[last];
    std::vector<int> lengths(256, 0);
    int length = 1;
    for (int s = 1; s <= 32; ++s)
        for (int v = 0; v < 256; ++v)
            if (size[v] == s) {
                while (bits[length] == 0) ++length;
                --bits[length];
                lengths[v] = length;
            }
    return lengths;
}

// Huffman bytes of the bands of `values` (blocks * 192), each band padded to a byte.
std::uint64_t HuffmanBytes(const std::vector<std::int16_t>& values, const std::vector<std::size_t>& bandStarts) {
    // Per band: counts of the DC Y, DC chroma, AC Y and AC chroma symbols, and extra bits.
    const std::size_t bands = bandStarts.size() - 1;
    std::vector<std::uint64_t> counts(bands * 4 * 256, 0);
    std::vector<std::uint64_t> extra(bands, 0);
    for (std::size_t band = 0; band < bands; ++band) {
        int dc[3] = {0, 0, 0};
        std::uint64_t* c = counts.data() + band * 4 * 256;
        for (std::size_t b = bandStarts[band]; b < bandStarts[band + 1]; ++b)
            for (int plane = 0; plane < 3; ++plane) {
                const std::int16_t* v = values.data() + b * 192 + static_cast<std::size_t>(plane) * 64;
                const int chroma = plane == 0 ? 0 : 1;
                const int dcCategory = Category(v[0] - dc[plane]);
                dc[plane] = v[0];
                ++c[chroma * 256 + dcCategory];
                extra[band] += static_cast<std::uint64_t>(dcCategory);
                std::uint64_t* ac = c + (2 + chroma) * 256;
                int run = 0;
                for (int k = 1; k < 64; ++k) {
                    const int value = v[kZigzag[k]];
                    if (value == 0) {
                        ++run;
                        continue;
                    }
                    for (; run > 15; run -= 16) ++ac[0xF0];
                    const int size = Category(value);
                    ++ac[(run << 4) | size];
                    extra[band] += static_cast<std::uint64_t>(size);
                    run = 0;
                }
                if (run > 0) ++ac[0x00];
            }
    }
    std::vector<std::vector<int>> lengths;
    for (int t = 0; t < 4; ++t) {
        std::vector<std::uint64_t> total(256, 0);
        for (std::size_t band = 0; band < bands; ++band)
            for (int s = 0; s < 256; ++s) total[s] += counts[(band * 4 + t) * 256 + s];
        lengths.push_back(CodeLengths(total));
    }
    std::uint64_t bytes = 0;
    for (std::size_t band = 0; band < bands; ++band) {
        std::uint64_t bits = extra[band];
        for (int t = 0; t < 4; ++t)
            for (int s = 0; s < 256; ++s) bits += counts[(band * 4 + t) * 256 + s] * static_cast<std::uint64_t>(lengths[t][s]);
        bytes += (bits + 7) / 8;
    }
    return bytes;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    int bandRows = 0;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--band-rows") == 0 && i + 1 < argc) bandRows = std::atoi(argv[++i]);
        else paths.emplace_back(argv[i]);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: block_arith_ratio [--band-rows N] BMP...\n");
        return 2;
    }
    std::printf("%-20s %3s %12s %12s %7s %8s %8s\n", "picture", "q", "huffman", "arithmetic", "ratio", "enc ns", "dec ns");
    double worst = 0.0, sum = 0.0;
    int rows = 0;
    for (const std::string& path : paths) {
        BmpReader::Result loaded = BmpReader::LoadFile(path);
        if (!loaded.status.Ok()) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), loaded.status.Message().c_str());
            return 1;
        }
        CBlockCodec codec(loaded.bitmap->Pixels());
        const std::size_t blocks = codec.BlockCount();
        const std::int32_t perRow = codec.BlockCols();
        const std::int32_t rowsPerBand = bandRows > 0 ? bandRows : codec.BlockRows();
        std::vector<std::size_t> bandStarts;
        for (std::int32_t r = 0; r < codec.BlockRows(); r += rowsPerBand)
            bandStarts.push_back(static_cast<std::size_t>(r) * static_cast<std::size_t>(perRow));
        bandStarts.push_back(blocks);

        const std::string name = path.substr(path.find_last_of('/') + 1);
        for (int q = 30; q <= 90; q += 10) {
            codec.Compress(CBlockCodec::Run{CodecRun::ScaleForQuality(q), CodecExecution::FromEnvironment()});
            std::vector<std::int16_t> values(blocks * 192);
            for (std::size_t b = 0; b < blocks; ++b)
                for (int plane = 0; plane < 3; ++plane)
                    for (int i = 0; i < 64; ++i)
                        values[b * 192 + static_cast<std::size_t>(plane) * 64 + static_cast<std::size_t>(i)] =
                            static_cast<std::int16_t>(codec.Blocks(plane)[b].m_data[i]);

            std::vector<std::uint8_t> coded;
            std::vector<std::size_t> segmentEnds;
            const auto t0 = std::chrono::steady_clock::now();
            for (std::size_t band = 0; band + 1 < bandStarts.size(); ++band) {
                BlockArithmeticCoder::Encode(values.data() + bandStarts[band] * 192,
                                             bandStarts[band + 1] - bandStarts[band], perRow, coded);
                segmentEnds.push_back(coded.size());
            }
            const auto t1 = std::chrono::steady_clock::now();
            std::vector<std::int16_t> decoded(values.size());
            std::size_t from = 0;
            for (std::size_t band = 0; band + 1 < bandStarts.size(); ++band) {
                const Status status = BlockArithmeticCoder::Decode(
                    coded.data() + from, segmentEnds[band] - from, decoded.data() + bandStarts[band] * 192,
                    bandStarts[band + 1] - bandStarts[band], perRow);
                if (!status.Ok()) {
                    std::fprintf(stderr, "%s q%d: %s\n", name.c_str(), q, status.Message().c_str());
                    return 1;
                }
                from = segmentEnds[band];
            }
            const auto t2 = std::chrono::steady_clock::now();
            if (decoded != values) {
                std::fprintf(stderr, "%s q%d: decoded coefficients differ\n", name.c_str(), q);
                return 1;
            }
            const std::uint64_t huffman = HuffmanBytes(values, bandStarts);
            const double ratio = static_cast<double>(coded.size()) / static_cast<double>(huffman);
            const double n = static_cast<double>(values.size());
            std::printf("%-20s %3d %12llu %12zu %7.4f %8.2f %8.2f\n", name.c_str(), q,
                        static_cast<unsigned long long>(huffman), coded.size(), ratio, Seconds(t1 - t0) * 1e9 / n,
                        Seconds(t2 - t1) * 1e9 / n);
            worst = std::max(worst, ratio);
            sum += ratio;
            ++rows;
        }
    }
    std::printf("mean ratio %.4f, worst %.4f over %d\n", sum / rows, worst, rows);
    return 0;
}
