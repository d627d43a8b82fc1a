#pragma once

#include <string>

// One of N parts of a picture set (--shard=K/N): a picture belongs to the part its
// SHA-256 gives, so each picture stays in its part when others are added or removed,
// and the N parts together hold every picture once.
struct Shard {
    int index = 1;  // K, 1..count
    int count = 1;  // N

    // "K/N" with 1 <= K <= N <= 100000, whole numbers; false for anything else.
    static bool Parse(const std::string& text, Shard* shard);
    // True when the picture of this hash (64 hex digits) is in this part: its first
    // 16 hex digits as a number, modulo N, are K - 1.
    bool Holds(const std::string& sha256) const;
};
