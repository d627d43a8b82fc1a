// The memory gate of a run's workers: a picture that does not fit beside the others
// waits for them, one that runs alone waits for all and keeps later ones out.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "lab/dataset/MemoryGate.h"

namespace {

// Whether `acquire` is still waiting a moment after it started; it is let through by
// `release` and must then finish.
template <class Acquire, class Release>
bool Waits(Acquire acquire, Release release) {
    std::atomic<bool> through{false};
    std::thread t([&] {
        acquire();
        through = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool waited = !through.load();
    release();
    t.join();
    return waited && through.load();
}

TEST(MemoryGateTest, WaitsForRoomAndForAlone) {
    MemoryGate gate(10);
    gate.Acquire(4, false);
    gate.Acquire(6, false);  // 10 of 10: fits
    EXPECT_TRUE(Waits([&] { gate.Acquire(1, false); }, [&] { gate.Release(6, false); }));
    gate.Release(1, false);
    // More than the whole budget: runs once nothing else does.
    EXPECT_TRUE(Waits([&] { gate.Acquire(50, false); }, [&] { gate.Release(4, false); }));
    // Alone: the small ones wait for it.
    EXPECT_TRUE(Waits([&] { gate.Acquire(1, false); }, [&] { gate.Release(50, false); }));
    EXPECT_TRUE(Waits([&] { gate.Acquire(2, true); }, [&] { gate.Release(1, false); }));
    EXPECT_TRUE(Waits([&] { gate.Acquire(1, false); }, [&] { gate.Release(2, true); }));
    gate.Release(1, false);
}

}  // namespace
