/*
 * Codes equal-chance bits, enlarges the output ahead of the writes and flushes the coder's end.
 */
#include "lab/coding/ArithmeticEncoder.h"

void ArithmeticEncoder::EncodeEqual(std::uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
        m_range >>= 1;
        if (((bits >> i) & 1u) == 0) m_low += m_range;
        while (m_range < kTop) {
            m_range <<= 8;
            ShiftLow();
        }
    }
}

void ArithmeticEncoder::Grow(std::uint64_t bytes) {
    const std::size_t need = m_size + static_cast<std::size_t>(bytes);
    m_out.resize(need > 2 * m_out.size() ? need : 2 * m_out.size() + 4096);
}

void ArithmeticEncoder::Finish() {
    // Four shifts take out m_low's bytes; the fifth writes what they left held back.
    for (int i = 0; i < 5; ++i) ShiftLow();
    m_out.resize(m_size);
}
