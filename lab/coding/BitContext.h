#pragma once

#include <cstdint>

// The adaptive probability of one binary decision of the arithmetic coder: the chance
// that the next bit is 1, in units of 1/65536, as the mean of two estimates that
// follow the bits coded so far at different speeds. The fast one moves 1/16 of the way
// to the bit's value after every decision and the slow one 1/128, so a context settles
// quickly on a new picture and still reaches probabilities close to 0 or 1 where the
// statistics are steady. Both are integers updated by shifts: the encoder and the
// decoder hold the same states after the same bits on every machine.
//
// Bounds: a shift by 4 leaves the fast estimate in [15, 65521] and a shift by 7 the
// slow one in [127, 65409] (the step rounds to 0 beyond them), so their mean lies in
// [71, 65465], never 0 nor 65536: each decision's share of the range is never empty.
class BitContext {
public:
    std::uint32_t One() const { return (std::uint32_t{m_fast} + m_slow) >> 1; }

    void Update(int bit) {
        if (bit != 0) {
            m_fast = static_cast<std::uint16_t>(m_fast + ((65536u - m_fast) >> 4));
            m_slow = static_cast<std::uint16_t>(m_slow + ((65536u - m_slow) >> 7));
        } else {
            m_fast = static_cast<std::uint16_t>(m_fast - (m_fast >> 4));
            m_slow = static_cast<std::uint16_t>(m_slow - (m_slow >> 7));
        }
    }

private:
    std::uint16_t m_fast = 32768;
    std::uint16_t m_slow = 32768;
};
