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

// m_low is below 2^32 + 2^32 after any step, so bit 32 is the one carry a step can make.
// A byte is written once the bytes after it can no longer carry into it: the top byte of
// m_low is below 0xFF (a later carry stops there) or a carry has just come.
void ArithmeticEncoder::ShiftLow() {
    const auto top = static_cast<std::uint32_t>(m_low >> 24);  // bits 24..32
    if (top < 0xFF || top > 0xFF) {
        const auto carry = static_cast<std::uint8_t>(top >> 8);
        if (m_started) m_out.push_back(static_cast<std::uint8_t>(m_cache + carry));
        for (; m_pending > 0; --m_pending) m_out.push_back(static_cast<std::uint8_t>(0xFF + carry));
        m_cache = static_cast<std::uint8_t>(top);
        m_started = true;
    } else {
        ++m_pending;
    }
    m_low = (m_low & 0x00FFFFFFu) << 8;
}

void ArithmeticEncoder::Finish() {
    for (int i = 0; i < 5; ++i) ShiftLow();
}
