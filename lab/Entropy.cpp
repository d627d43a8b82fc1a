/*
 * Totals the counts first, since each share p needs the total.
 */
#include "lab/Entropy.h"

#include <cmath>

double Entropy::Bits(const std::uint64_t* counts, std::size_t bins) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < bins; ++i) total += counts[i];
    if (total == 0) return 0.0;
    const double n = static_cast<double>(total);
    double h = 0.0;
    for (std::size_t i = 0; i < bins; ++i) {
        // log2(0) is minus infinity, and 0 times that would make h NaN.
        if (counts[i] == 0) continue;
        const double p = static_cast<double>(counts[i]) / n;
        h -= p * std::log2(p);
    }
    return h * n;
}
