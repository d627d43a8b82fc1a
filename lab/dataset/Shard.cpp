/*
 * Reads a K/N part and decides from a picture's hash alone whether it falls in that part, so
 * separate runs agree without exchanging anything.
 */
#include "lab/dataset/Shard.h"

#include <cstdint>

#include "lab/NumberText.h"

bool Shard::Parse(const std::string& text, Shard* shard) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    long long k = 0;
    long long n = 0;
    if (!NumberText::ParseInteger(text.substr(0, slash), &k) || !NumberText::ParseInteger(text.substr(slash + 1), &n))
        return false;
    // Checked while still long long, so the casts to int below cannot lose digits. A failed parse
    // leaves the shard untouched.
    if (n < 1 || n > 100000 || k < 1 || k > n) return false;
    shard->index = static_cast<int>(k);
    shard->count = static_cast<int>(n);
    return true;
}

bool Shard::Holds(const std::string& sha256) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 16 && i < sha256.size(); ++i) {
        const char c = sha256[i];
        const unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                               : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                                                      : 0;
        value = value * 16 + digit;
    }
    // Sixteen digits of four bits fill the 64-bit value exactly. A value of 10 with count 4 leaves
    // 2, so part 3 holds it.
    return value % static_cast<std::uint64_t>(count) == static_cast<std::uint64_t>(index - 1);
}
