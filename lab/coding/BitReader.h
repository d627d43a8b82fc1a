#pragma once

#include <cstddef>
#include <cstdint>

// Reads bits most significant first from borrowed bytes, the layout BitWriter writes.
// It never reads outside [data, data + size): past the end it reads 0 bits and
// remembers having consumed them (Overrun). Peek then Skip is the pair a table-driven
// Huffman decoder uses.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // The next `count` bits (count 1..32) as a number, without consuming them.
    std::uint32_t Peek(int count) {
        if (m_valid < count) Refill();
        return static_cast<std::uint32_t>(m_accumulator >> (64 - count));
    }
    // Consumes `count` bits (0..32); only after a Peek of at least `count`.
    void Skip(int count) {
        m_accumulator <<= count;
        m_valid -= count;
    }
    // The next `count` bits (0..32), consumed.
    std::uint32_t Read(int count) {
        if (count == 0) return 0;
        const std::uint32_t bits = Peek(count);
        Skip(count);
        return bits;
    }

    // Whether bits past the end were consumed.
    bool Overrun() const { return m_zeroBits > static_cast<std::uint64_t>(m_valid); }
    // Bits not yet consumed (0 after an overrun).
    std::uint64_t BitsLeft() const {
        const std::uint64_t consumed = m_position * 8u + m_zeroBits - static_cast<std::uint64_t>(m_valid);
        const std::uint64_t total = static_cast<std::uint64_t>(m_size) * 8u;
        return consumed >= total ? 0 : total - consumed;
    }

private:
    // Brings the valid bits to at least 57 (the whole bytes that fit).
    void Refill();

    const std::uint8_t* m_data;
    std::size_t m_size;
    // Bytes taken into the accumulator.
    std::size_t m_position = 0;
    // The next bits at the top; m_valid of them are valid. The bits below them, if
    // any, are the stream's next bits again (a refill may OR them in once more).
    std::uint64_t m_accumulator = 0;
    int m_valid = 0;
    // 0 bits taken in past the end (always the lowest valid bits).
    std::uint64_t m_zeroBits = 0;
};
