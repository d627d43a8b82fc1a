#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// How the workers of a run over many pictures share the memory the process may have:
// each takes the bytes its picture needs before working on it and gives them back
// after, waiting while they do not fit beside the others'. A picture that needs more
// than the whole budget, or one taken alone (a large picture that runs on all threads),
// waits until no other is at work and then runs by itself.
class MemoryGate {
public:
    explicit MemoryGate(std::uint64_t budget) : m_budget(budget) {}

    // Blocks until `bytes` fit (alone: until nothing else is taken); give back the
    // same with Release.
    void Acquire(std::uint64_t bytes, bool alone);
    void Release(std::uint64_t bytes, bool alone);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_budget;
    std::uint64_t m_used = 0;
    int m_holders = 0;
    int m_waitingAlone = 0;
    bool m_alone = false;
};
