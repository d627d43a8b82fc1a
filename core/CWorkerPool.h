#pragma once

#include <cstdint>
#include <type_traits>

// A small pool of standard threads that the codecs share. A pass hands it a count of
// independent work items; the calling thread takes items too and returns only when
// every item is done, so a pass blocks its caller exactly as a single-threaded one.
// Items are claimed one at a time from a shared counter; which thread runs an item
// never changes what the item computes, so the result is the same for any count.
// One pass runs at a time: a second caller waits until the pool is free.
class CWorkerPool {
public:
    using Body = void (*)(void* context, std::int64_t item);

    // Calls body(context, i) for every i in [0, count) on at most `threads` threads,
    // the caller included. The body must not throw. Threads are started on first need
    // and kept; if the system refuses a new thread, the pass runs on fewer.
    static void Run(int threads, std::int64_t count, Body body, void* context);

    // The same with any callable taking the item number.
    template <class Function>
    static void For(int threads, std::int64_t count, Function&& function) {
        using F = std::remove_reference_t<Function>;
        Run(
            threads, count, [](void* context, std::int64_t item) { (*static_cast<F*>(context))(item); },
            const_cast<void*>(static_cast<const void*>(&function)));
    }
};
