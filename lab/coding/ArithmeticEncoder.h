#pragma once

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
    // Appends the coded bytes to `out`.
    explicit ArithmeticEncoder(std::vector<std::uint8_t>& out) : m_out(out) {}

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

    void ShiftLow();

    std::vector<std::uint8_t>& m_out;
    std::uint64_t m_low = 0;
    std::uint32_t m_range = 0xFFFFFFFFu;
    // The byte held back while a carry may still reach it, and how many 0xFF bytes
    // follow it; m_started is false until the first byte is known.
    std::uint8_t m_cache = 0;
    std::uint64_t m_pending = 0;
    bool m_started = false;
};
