#include "lab/coding/ArithmeticDecoder.h"

// The encoder's first byte is the top byte of its low end after the first shift, so
// four bytes fill the 32-bit code.
ArithmeticDecoder::ArithmeticDecoder(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {
    for (int i = 0; i < 4; ++i) m_code = (m_code << 8) | NextByte();
}

std::uint32_t ArithmeticDecoder::DecodeEqual(int count) {
    std::uint32_t bits = 0;
    for (int i = 0; i < count; ++i) {
        m_range >>= 1;
        std::uint32_t bit = 1;
        if (m_code >= m_range) {
            m_code -= m_range;
            bit = 0;
        }
        bits = (bits << 1) | bit;
        while (m_range < kTop) {
            m_range <<= 8;
            m_code = (m_code << 8) | NextByte();
        }
    }
    return bits;
}
