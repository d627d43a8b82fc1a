#pragma once

#include <cstdint>
#include <functional>

// How much memory the process may still have: the system's available memory plus
// free swap, and what the soft limits RLIMIT_AS and RLIMIT_DATA leave beside the
// address space and the data in use. A figure that cannot be read does not limit.
namespace MemoryRoom {

// The most bytes the process may obtain now while `stacks` further bytes of address
// space go to thread stacks (they count against the two limits only). The maximum
// value when no figure limits.
std::uint64_t Room(std::uint64_t stacks);

// The address space one worker thread's stack takes: RLIMIT_STACK's soft value, or
// 8 MiB where that is unlimited.
std::uint64_t StackBytes();

// The question a reader of pictures asks once it knows a picture's size and before it
// allocates the pixels: does a width x height picture fit, with what the caller will
// build over it? (A few bytes of RLE may legally declare 16 000 x 16 000 pixels.)
using PictureFits = std::function<bool(std::int32_t width, std::int32_t height)>;

// The answer for the picture's 24-bit pixels alone (both sides positive).
bool PixelsFit(std::int32_t width, std::int32_t height);

}  // namespace MemoryRoom
