#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lab/coding/BitContext.h"

// The binary arithmetic coder shared by the block codec's arithmetic coder and the
// wavelet codec's coder: a range coder with a 32-bit range and carries propagated
// through the bytes not yet written (docs/coded-file.md, "Arithmetic coding", gives the
// procedure for a decoder). Each decision is coded with the probability its context
// holds and then updates that context; equal bits go in at one half each.
class ArithmeticEncoder {
public:
    // Appends the coded bytes to `out` (whose size is right once Finish has run).
    explicit ArithmeticEncoder(std::vector<std::uint8_t>& out) : m_out(out), m_size(out.size()) {}

    ArithmeticEncoder(const ArithmeticEncoder&) = delete;
    ArithmeticEncoder& operator=(const ArithmeticEncoder&) = delete;

    void Encode(int bit, BitContext& context) {
        const std::uint32_t bound = (m_range >> 16) * context.One();
        if (bit != 0) {
            m_range = bound;
        } else {
            m_low += bound;
            m_range -= bound;
        }
        context.Update(bit);
        while (m_range < kTop) {
            m_range <<= 8;
            ShiftLow();
        }
    }

    // The low `count` bits of `bits` (count 0..16), highest first, each at one half.
    void EncodeEqual(std::uint32_t bits, int count);

    // Writes the bytes that fix the coded interval; nothing may be coded after it.
    void Finish();

private:
    static constexpr std::uint32_t kTop = 1u << 24;

    // m_low is below 2^32 + 2^32 after any step, so bit 32 is the one carry a step can
    // make. A byte is written once the bytes after it can no longer carry into it: the
    // top byte of m_low is below 0xFF (a later carry stops there) or a carry has just
    // come.
    void ShiftLow() {
        const auto top = static_cast<std::uint32_t>(m_low >> 24);  // bits 24..32
        if (top != 0xFF) {
            const auto carry = static_cast<std::uint8_t>(top >> 8);
            if (m_size + 1 + m_pending > m_out.size()) Grow(1 + m_pending);
            std::uint8_t* at = m_out.data() + m_size;
            if (m_started) *at++ = static_cast<std::uint8_t>(m_cache + carry);
            for (; m_pending > 0; --m_pending) *at++ = static_cast<std::uint8_t>(0xFF + carry);
            m_size = static_cast<std::size_t>(at - m_out.data());
            m_cache = static_cast<std::uint8_t>(top);
            m_started = true;
        } else {
            ++m_pending;
        }
        m_low = (m_low & 0x00FFFFFFu) << 8;
    }
    // Room for `bytes` more bytes past m_size.
    void Grow(std::uint64_t bytes);

    // Bytes go straight into `m_out`, grown ahead in large steps; m_size counts them.
    std::vector<std::uint8_t>& m_out;
    std::size_t m_size;
    std::uint64_t m_low = 0;
    std::uint32_t m_range = 0xFFFFFFFFu;
    // The byte held back while a carry may still reach it, and how many 0xFF bytes
    // follow it; m_started is false until the first byte is known.
    std::uint8_t m_cache = 0;
    std::uint64_t m_pending = 0;
    bool m_started = false;
};
