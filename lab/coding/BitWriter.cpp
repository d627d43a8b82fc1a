/*
 * Enlarges the output vector geometrically and flushes the accumulator's leftover bits, whole
 * bytes first.
 */
#include "lab/coding/BitWriter.h"

void BitWriter::Grow() {
    const std::size_t room = m_out.size() < 64 ? 128 : 2 * m_out.size();
    m_out.resize(room);
}

void BitWriter::Finish() {
    while (m_pending >= 8) {
        m_pending -= 8;
        if (m_out.size() == m_size) Grow();
        m_out[m_size++] = static_cast<std::uint8_t>(m_accumulator >> m_pending);
    }
    if (m_pending > 0) {
        const int fill = 8 - m_pending;
        if (m_out.size() == m_size) Grow();
        // Pending bits 101 give fill 5 and the byte 10111111.
        m_out[m_size++] = static_cast<std::uint8_t>((m_accumulator << fill) | ((1u << fill) - 1u));
        m_pending = 0;
    }
    // Drops the unwritten room Grow added.
    m_out.resize(m_size);
}
