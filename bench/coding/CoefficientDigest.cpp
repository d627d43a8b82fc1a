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
#include "lab/coding/BlockArithmeticCoder.h"
#include "lab/coding/BlockHuffmanCoder.h"
#include "lab/coding/CodedFile.h"
#include "platform/bitmap/BmpReader.h"

namespace {

// SHA-256 (FIPS 180-4), fed in pieces.
class Sha256 {
public:
    void Add(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            m_block[m_used++] = data[i];
            if (m_used == 64) {
                Compress();
                m_used = 0;
            }
        }
        m_bytes += size;
    }
    std::string Hex() {
        const std::uint64_t bits = m_bytes * 8;
        const std::uint8_t one = 0x80;
        Add(&one, 1);
        const std::uint8_t zero = 0;
        while (m_used != 56) Add(&zero, 1);
        std::uint8_t length[8];
        for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
        Add(length, 8);
        std::string hex;
        char digits[9];
        for (std::uint32_t h : m_state) {
            std::snprintf(digits, sizeof digits, "%08x", h);
            hex += digits;
        }
        return hex;
    }

private:
    static std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
    void Compress() {
        static constexpr std::uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t{m_block[4 * i]} << 24 | std::uint32_t{m_block[4 * i + 1]} << 16 |
                   std::uint32_t{m_block[4 * i + 2]} << 8 | m_block[4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::array<std::uint32_t, 8> v = m_state;
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = Rotate(v[4], 6) ^ Rotate(v[4], 11) ^ Rotate(v[4], 25);
            const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + choice + k[i] + w[i];
            const std::uint32_t s0 = Rotate(v[0], 2) ^ Rotate(v[0], 13) ^ Rotate(v[0], 22);
            const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const std::uint32_t t2 = s0 + majority;
            for (int j = 7; j > 0; --j) v[static_cast<std::size_t>(j)] = v[static_cast<std::size_t>(j - 1)];
            v[4] += t1;
            v[0] = t1 + t2;
        }
        for (std::size_t i = 0; i < 8; ++i) m_state[i] += v[i];
    }

    std::array<std::uint32_t, 8> m_state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint8_t m_block[64] = {};
    std::size_t m_used = 0;
    std::uint64_t m_bytes = 0;
};

void AddValues(Sha256& hash, const std::vector<std::int16_t>& values) {
    std::vector<std::uint8_t> bytes(2 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(values[i]);
        bytes[2 * i] = static_cast<std::uint8_t>(v);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    hash.Add(bytes.data(), bytes.size());
}

std::uint32_t Get32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "mzc_digest: %s\n", message.c_str());
    return 1;
}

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
    const std::uint8_t* segment = table + 4 * static_cast<std::size_t>(d.segments) + tableBytes;
    BlockHuffmanCoder::Tables tables;
    if (d.coder == CodedFile::Coder::Huffman) {
        std::size_t used = 0;
        const Status read =
            BlockHuffmanCoder::ReadTables(table + 4 * static_cast<std::size_t>(d.segments), tableBytes, &used, &tables);
        if (!read.Ok()) return Fail(read.Message());
        if (used != tableBytes) return Fail("code tables shorter than their space");
    }
    const std::int32_t cols = (d.width + 7) / 8;
    Sha256 hash;
    std::size_t values = 0;
    for (std::int32_t s = 0; s < d.segments; ++s) {
        const std::int32_t first = s * d.segmentRows;
        const std::int32_t last = std::min(d.height, first + d.segmentRows);
        const std::size_t blocks = static_cast<std::size_t>((last + 7) / 8 - first / 8) * static_cast<std::size_t>(cols);
        std::vector<std::int16_t> buffer(blocks * 192);
        const std::size_t length = Get32(table + 4 * static_cast<std::size_t>(s));
        const Status status = d.coder == CodedFile::Coder::Huffman
                                  ? BlockHuffmanCoder::Decode(segment, length, tables, buffer.data(), blocks)
                                  : BlockArithmeticCoder::Decode(segment, length, buffer.data(), blocks, cols);
        if (!status.Ok()) return Fail("segment " + std::to_string(s) + ": " + status.Message());
        AddValues(hash, buffer);
        values += buffer.size();
        segment += length;
    }
    std::printf("%s  %zu values, %d segments, coder %d\n", hash.Hex().c_str(), values, d.segments,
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
    for (std::int32_t i = 0; i < codec.BlockRows(); ++i) {
        codec.QuantisedRows(run, i, i + 1, buffer.data());
        AddValues(hash, buffer);
        values += buffer.size();
    }
    std::printf("%s  %zu values, quality %d\n", hash.Hex().c_str(), values, quality);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) return FromFile(argv[1]);
    if (argc == 4 && std::string(argv[1]) == "--picture") {
        const int quality = std::atoi(argv[3]);
        if (quality < 1 || quality > 99) return Fail("quality 1..99");
        return FromPicture(argv[2], quality);
    }
    std::fprintf(stderr, "usage: mzc_digest FILE.mzc | mzc_digest --picture FILE.bmp Q\n");
    return 2;
}
