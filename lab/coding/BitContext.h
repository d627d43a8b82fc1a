#pragma once

#include <array>
#include <bit>
#include <cstdint>

// The adaptive probability of one binary decision of the arithmetic coder: the chance
// that the next bit is 1, in units of 1/65536, as the mean of two estimates that
// follow the bits coded so far at different speeds. Once a context has seen enough
// decisions, the fast estimate moves 1/16 of the way to the bit's value after every
// decision and the slow one 1/128, so a context settles quickly on a new picture and
// still reaches probabilities close to 0 or 1 where the statistics are steady. Before
// that, both move further, nearly as a running mean of the bits seen would: the step
// is 1/2^s with s = floor(log2(n + 3)) for the fast estimate and floor(log2(n + 6))
// for the slow one after n decisions, up to 4 and 7 (reached at n = 13 and n = 122).
// A fresh context thus learns from its first few bits instead of starting from a
// half that fades away slowly, which matters for the many contexts of a small
// segment. Both are integers updated by shifts: the encoder and the decoder hold the
// same states after the same bits on every machine.
//
// Bounds: a step by x >> s with s >= 1 never reaches 0 nor 65536 from inside (x >> s
// is below x for x >= 1), so both estimates, and their mean, stay in [1, 65535]: each
// decision's share of the range is never empty.
class BitContext {
public:
    std::uint32_t One() const { return (std::uint32_t{m_fast} + m_slow) >> 1; }

    void Update(int bit) {
        // A settled context (the usual case) takes the fixed steps without the table.
        unsigned fastShift = 4;
        unsigned slowShift = 7;
        if (m_seen < 122) [[unlikely]] {
            const unsigned shifts = kShifts[m_seen];
            fastShift = shifts & 15u;
            slowShift = shifts >> 4;
            ++m_seen;
        }
        const unsigned fast = m_fast;
        const unsigned slow = m_slow;
        // Both ways are worked out and one is taken, without a jump on the bit.
        const unsigned fastUp = fast + ((65536u - fast) >> fastShift);
        const unsigned fastDown = fast - (fast >> fastShift);
        const unsigned slowUp = slow + ((65536u - slow) >> slowShift);
        const unsigned slowDown = slow - (slow >> slowShift);
        m_fast = static_cast<std::uint16_t>(bit != 0 ? fastUp : fastDown);
        m_slow = static_cast<std::uint16_t>(bit != 0 ? slowUp : slowDown);
    }

private:
    // The two steps' shifts after n decisions, the fast one in bits 0..3 and the slow
    // one in bits 4..7, for n = 0..122 (the count stops at 122).
    static constexpr std::array<std::uint8_t, 123> kShifts = [] {
        std::array<std::uint8_t, 123> table{};
        for (unsigned n = 0; n < 123; ++n) {
            const unsigned fastShift = n < 13 ? std::bit_width(n + 3u) - 1 : 4;
            const unsigned slowShift = n < 122 ? std::bit_width(n + 6u) - 1 : 7;
            table[n] = static_cast<std::uint8_t>(fastShift | slowShift << 4);
        }
        return table;
    }();

    std::uint16_t m_fast = 32768;
    std::uint16_t m_slow = 32768;
    std::uint8_t m_seen = 0;  // decisions seen, counted up to 122
};
