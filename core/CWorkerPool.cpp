/*
 * Spreads a counted loop over the calling thread and a set of kept helper threads. Small passes
 * run inline; the others go to one process-wide Pool, where Run publishes the pass under m_mutex,
 * wakes the helpers and works beside them. Threads draw item numbers from m_next until it reaches
 * the count, and the caller then waits for m_running to reach zero. The pass mutex is held
 * throughout, so a body must not start a pooled pass itself.
 */
#include "core/CWorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class Pool {
public:
    ~Pool() {
        {
            // Set under the lock, so a worker about to sleep cannot miss it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_workers) t.join();
    }

    void Run(int threads, std::int64_t count, CWorkerPool::Body body, void* context) {
        std::lock_guard<std::mutex> pass(m_passMutex);
        // The caller is one of the threads: 3 items on 8 threads need 2 helpers.
        int helpers = static_cast<int>(count < threads ? count : threads) - 1;
        helpers = Grow(helpers);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_body = body;
            m_context = context;
            m_count = count;
            m_next.store(0, std::memory_order_relaxed);
            m_helpers = helpers;
            m_running = helpers;
            // A new number tells waiting workers that this is a pass they have not seen.
            ++m_generation;
        }
        m_wake.notify_all();
        Work();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_running == 0; });
    }

private:
    // Starts workers until there are `wanted`; returns how many there are, capped at
    // `wanted`. Called with the pass mutex held, so no pass is running.
    int Grow(int wanted) {
        while (static_cast<int>(m_workers.size()) < wanted) {
            try {
                const int id = static_cast<int>(m_workers.size());
                m_workers.emplace_back([this, id] { Worker(id); });
            } catch (const std::system_error&) {
                break;
            } catch (const std::bad_alloc&) {
                break;
            }
        }
        const int have = static_cast<int>(m_workers.size());
        return have < wanted ? have : wanted;
    }

    void Work() {
        for (;;) {
            const std::int64_t item = m_next.fetch_add(1, std::memory_order_relaxed);
            // Read without the lock: m_count stays fixed until the pass's helpers have finished.
            if (item >= m_count) return;
            m_body(m_context, item);
        }
    }

    void Worker(int id) {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop) return;
            seen = m_generation;
            // A worker started by Grow may first see the previous pass; its id is at least that
            // pass's m_helpers, so it sits it out.
            if (id >= m_helpers) continue;
            lock.unlock();
            Work();
            lock.lock();
            if (--m_running == 0) m_done.notify_one();
        }
    }

    std::mutex m_passMutex;  // one pass at a time
    std::mutex m_mutex;      // guards the fields below except m_next
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_workers;
    bool m_stop = false;
    std::uint64_t m_generation = 0;
    int m_helpers = 0;
    int m_running = 0;
    CWorkerPool::Body m_body = nullptr;
    void* m_context = nullptr;
    std::int64_t m_count = 0;
    std::atomic<std::int64_t> m_next{0};
};

Pool& Instance() {
    static Pool pool;
    return pool;
}

}  // namespace

void CWorkerPool::Run(int threads, std::int64_t count, Body body, void* context) {
    if (count <= 0) return;
    // Inline, in order, without touching the pool.
    if (threads <= 1 || count == 1) {
        for (std::int64_t i = 0; i < count; ++i) body(context, i);
        return;
    }
    Instance().Run(threads, count, body, context);
}
