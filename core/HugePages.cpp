/*
 * Narrows a buffer to its whole 2 MiB pages and advises the system on those alone.
 */
#include "core/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

void AdviseHugePages(void* memory, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (memory == nullptr || bytes < 2 * kHuge) return;
    // Start rounds up, end down: 4 MiB at address 3 MiB gives 4 to 6 MiB.
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(memory) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}
