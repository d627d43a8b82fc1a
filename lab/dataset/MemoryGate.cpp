#include "lab/dataset/MemoryGate.h"

void MemoryGate::Acquire(std::uint64_t bytes, bool alone) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A picture waiting to run alone goes before the others that come after it, so
    // that a stream of small pictures cannot keep it waiting to the end.
    if (alone) ++m_waitingAlone;
    m_changed.wait(lock, [&] {
        if (m_alone) return false;
        if (m_holders == 0) return true;
        return !alone && m_waitingAlone == 0 && bytes <= m_budget && m_used <= m_budget - bytes;
    });
    if (alone) --m_waitingAlone;
    m_used += bytes;
    ++m_holders;
    m_alone = alone;
}

void MemoryGate::Release(std::uint64_t bytes, bool alone) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_used -= bytes;
        --m_holders;
        if (alone) m_alone = false;
    }
    m_changed.notify_all();
}
