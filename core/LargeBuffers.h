#pragma once

#include <cstddef>

// The program's large buffers (pictures' pixel memory, the codecs' coefficient
// storage and planes): obtained here so that the program can tell the system about
// them. A picture of 24 megapixels needs 576 MB of fresh memory for both codecs;
// with 4 KiB pages the system's work of supplying and taking back those pages costs
// about as much as the transforms themselves on many threads, and with 2 MiB pages a
// small part of that. Asking for such pages needs a system call, which is left to
// the program: it may install a hook that receives each large buffer right after it
// is obtained and before it is written (AdviseHugePages, core/HugePages.h). Without a
// hook the buffers are plain calloc/malloc memory.
namespace LargeBuffers {

using Hook = void (*)(void* memory, std::size_t bytes);

// Installs the hook, or removes it with nullptr. Meant for start-up, before the first
// picture is loaded; safe to call from any thread.
void SetLargeBufferHook(Hook hook);

// calloc(count, size) and malloc(bytes), each followed by the hook; nullptr when the
// memory cannot be had. Freed with std::free.
void* AllocateZeroed(std::size_t count, std::size_t size);
void* Allocate(std::size_t bytes);

}  // namespace LargeBuffers
