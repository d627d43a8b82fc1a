#pragma once

#include <cstddef>
#include <cstdint>

#include "lab/coding/BitContext.h"

// Decodes what ArithmeticEncoder coded, from a buffer of known size, with the same
// contexts in the same order. Bytes past the end read as 0 and are counted: a stream
// that needs them was cut short or damaged, and Overrun() says so; nothing is ever
// read outside the buffer.
class ArithmeticDecoder {
public:
    ArithmeticDecoder(const std::uint8_t* data, std::size_t size);

    int Decode(BitContext& context) {
        const std::uint32_t bound = (m_range >> 16) * context.One();
        int bit;
        if (m_code < bound) {
            m_range = bound;
            bit = 1;
        } else {
            m_code -= bound;
            m_range -= bound;
            bit = 0;
        }
        context.Update(bit);
        while (m_range < kTop) {
            m_range <<= 8;
            m_code = (m_code << 8) | NextByte();
        }
        return bit;
    }

    // `count` bits (0..16) coded by EncodeEqual, highest first.
    std::uint32_t DecodeEqual(int count);

    // More bytes were needed than the buffer holds.
    bool Overrun() const { return m_next > m_size; }

private:
    static constexpr std::uint32_t kTop = 1u << 24;

    std::uint32_t NextByte() {
        const std::size_t at = m_next++;
        return at < m_size ? m_data[at] : 0u;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_next = 0;
    std::uint32_t m_code = 0;
    std::uint32_t m_range = 0xFFFFFFFFu;
};
