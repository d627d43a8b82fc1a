#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MiB pages inside [memory, memory + bytes) with
// huge pages. A picture's buffers run to hundreds of megabytes; supplying them in
// 4 KiB pages costs about as much as the transforms themselves. Only advice: where
// the system has no such pages, nothing changes. Small buffers are left alone.
void AdviseHugePages(void* memory, std::size_t bytes);
