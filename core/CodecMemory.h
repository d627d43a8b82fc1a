#pragma once

#include <cstddef>

// The codecs' large buffers (coefficient storage, planes): obtained here so that the
// program can tell the system about them. A picture of 24 megapixels needs 576 MB of
// fresh memory for both codecs; with 4 KiB pages the system's work of supplying and
// taking back those pages costs about as much as the transforms themselves on many
// threads, and with 2 MiB pages a small part of that. Asking for such pages needs a
// system call, which the codecs leave to the program: it may install a hook that
// receives each large buffer right after it is obtained and before it is written
// (for example to advise the system to back it with huge pages). Without a hook the
// buffers are plain calloc/malloc memory.
namespace CodecMemory {

using Hook = void (*)(void* memory, std::size_t bytes);

// Installs the hook, or removes it with nullptr. Meant for start-up, before the first
// codec is built; safe to call from any thread.
void SetLargeBufferHook(Hook hook);

// calloc(count, size) and malloc(bytes), each followed by the hook; nullptr when the
// memory cannot be had. Freed with std::free.
void* AllocateZeroed(std::size_t count, std::size_t size);
void* Allocate(std::size_t bytes);

}  // namespace CodecMemory
