#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Packs bits most significant first into bytes appended to a vector: the bit layout of
// the Huffman-coded segments. No byte is ever stuffed: the coded file has no markers.
class BitWriter {
public:
    // Appends to `out` (what it already holds stays in front).
    explicit BitWriter(std::vector<std::uint8_t>& out) : m_out(out), m_size(out.size()) {}

    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    // The low `count` bits of `bits` (count 0..32), highest first; the bits of `bits`
    // above them must be 0.
    void Put(std::uint32_t bits, int count) {
        // m_pending < 32 between calls, so the accumulator never holds more than 63
        // bits; the bits above the pending ones are old ones, already written.
        m_accumulator = (m_accumulator << count) | bits;
        m_pending += count;
        if (m_pending >= 32) {
            m_pending -= 32;
            Emit32(static_cast<std::uint32_t>(m_accumulator >> m_pending));
        }
    }

    // Writes the pending bits, the last byte filled up with 1 bits, and leaves the
    // vector holding exactly the bytes written. Nothing may be put after it.
    void Finish();

    // Bits put so far.
    std::uint64_t BitCount() const { return (m_size - m_start) * 8u + static_cast<std::uint64_t>(m_pending); }

private:
    void Emit32(std::uint32_t word) {
        if (m_out.size() - m_size < 4) Grow();
        std::uint8_t* p = m_out.data() + m_size;
        p[0] = static_cast<std::uint8_t>(word >> 24);
        p[1] = static_cast<std::uint8_t>(word >> 16);
        p[2] = static_cast<std::uint8_t>(word >> 8);
        p[3] = static_cast<std::uint8_t>(word);
        m_size += 4;
    }
    // Makes room for at least four more bytes, doubling the vector.
    void Grow();

    std::vector<std::uint8_t>& m_out;
    // m_out's bytes written; past them m_out holds room not yet written.
    std::size_t m_size;
    const std::size_t m_start = m_size;
    std::uint64_t m_accumulator = 0;
    int m_pending = 0;
};
