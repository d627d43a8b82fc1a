#include "lab/coding/BitReader.h"

void BitReader::Refill() {
    if (m_size - m_position >= 8) {
        // Eight bytes at once: the whole bytes that fit below the valid bits become
        // valid, the rest of the word lands below them, as the stream has it.
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word = (word << 8) | m_data[m_position + static_cast<std::size_t>(i)];
        m_accumulator |= word >> m_valid;
        const int bytes = (63 - m_valid) >> 3;
        m_position += static_cast<std::size_t>(bytes);
        m_valid += bytes * 8;
        return;
    }
    while (m_valid <= 56) {
        if (m_position < m_size) {
            m_accumulator |= static_cast<std::uint64_t>(m_data[m_position++]) << (56 - m_valid);
        } else {
            m_zeroBits += 8;
        }
        m_valid += 8;
    }
}
