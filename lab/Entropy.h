#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Zeroth-order entropy: what a memoryless entropy coder would ideally spend on a set
// of values, H = -sum p log2 p bits per value, H x N bits in all.
class Entropy {
public:
    // H x N for a histogram of N = sum of counts values (empty bins ignored); the sum
    // runs over the bins in order.
    static double Bits(const std::uint64_t* counts, std::size_t bins);
    static double Bits(const std::vector<std::uint64_t>& counts) { return Bits(counts.data(), counts.size()); }
};
