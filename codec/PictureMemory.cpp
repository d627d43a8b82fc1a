#include "codec/PictureMemory.h"

#include <algorithm>

#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/PixelBuffer.h"

std::uint64_t PictureMemory::Need(std::int32_t width, std::int32_t height, Codecs codecs) {
    const std::uint64_t picture = PixelBuffer::StrideFor(width) * static_cast<std::uint64_t>(height);
    std::uint64_t bytes = picture * (1 + static_cast<std::uint64_t>(std::max(0, codecs.copies)));
    const std::uint64_t blocks = CBlockCodec::StorageBytes(width, height);
    if (codecs.block) bytes += blocks;
    if (codecs.blockSums) bytes += blocks;
    if (codecs.wavelet) bytes += CWaveletCodec::StorageBytes(width, height);
    return bytes;
}

std::uint64_t PictureMemory::ThreadStacks(Codecs codecs) {
    if (!codecs.block && !codecs.wavelet) return 0;
    // Each thread of the worker pool gets one stack. A session on 16 threads over a
    // tiny picture grows by about 16 such stacks of address space; counting the
    // calling thread as well errs on the side of refusing, and so does a process
    // whose pool already runs.
    return static_cast<std::uint64_t>(std::max(1, codecs.threads)) * MemoryRoom::StackBytes();
}

bool PictureMemory::Fits(std::int32_t width, std::int32_t height, Codecs codecs) {
    return Need(width, height, codecs) <= Room(codecs);
}

std::uint64_t PictureMemory::Room(Codecs codecs) { return MemoryRoom::Room(ThreadStacks(codecs)); }

MemoryRoom::PictureFits PictureMemory::Question(Codecs codecs) {
    return [codecs](std::int32_t width, std::int32_t height) { return Fits(width, height, codecs); };
}
