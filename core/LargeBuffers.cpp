#include "core/LargeBuffers.h"

#include <atomic>
#include <cstdlib>

namespace LargeBuffers {

namespace {

std::atomic<Hook> g_hook{nullptr};

void* Report(void* memory, std::size_t bytes) {
    const Hook hook = g_hook.load(std::memory_order_acquire);
    if (memory != nullptr && hook != nullptr) hook(memory, bytes);
    return memory;
}

}  // namespace

void SetLargeBufferHook(Hook hook) { g_hook.store(hook, std::memory_order_release); }

void* AllocateZeroed(std::size_t count, std::size_t size) {
    // calloc checks count * size for overflow; the product is then the size it got.
    return Report(std::calloc(count, size), count * size);
}

void* Allocate(std::size_t bytes) { return Report(std::malloc(bytes), bytes); }

}  // namespace LargeBuffers
