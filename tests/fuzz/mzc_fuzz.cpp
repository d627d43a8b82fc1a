// libFuzzer entry point for the coded-file decoder on any bytes. The file's checksum
// would stop almost every mutation before the segment decoders see it, so each input
// is tried twice: as it is, and sealed with a checksum that matches the rest. The
// fields and the segments themselves are then what the fuzzer explores. Whatever the
// bytes, Describe and Decode must refuse or decode within their bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Bitmap.h"
#include "core/CodecExecution.h"
#include "lab/coding/CodedFile.h"
#include "lab/coding/Crc32c.h"

namespace {

void Try(const std::vector<std::uint8_t>& file) {
    CodedFile::Description d;
    if (!CodedFile::Describe(file.data(), file.size(), &d).Ok()) return;
    // What a reader weighs before it allocates, for any size a header may declare.
    (void)CodedFile::WorkingBytes(d, 15);
    // Keep each run short: a few bytes may legally describe a very large picture.
    if (static_cast<std::uint64_t>(d.width) * static_cast<std::uint64_t>(d.height) > (1u << 18)) return;
    const auto picture = Bitmap::Create(d.width, d.height);
    if (!picture) return;
    const int threads = 1 + static_cast<int>(file.size() % 3);
    (void)CodedFile::Decode(file.data(), file.size(), d, picture->Pixels(), {CodecExecution::SimdPath::Plain, threads});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> file(data, data + size);
    Try(file);
    if (file.size() >= 4) {
        const std::uint32_t crc = Crc32c::Extend(0, file.data(), file.size() - 4);
        for (std::size_t i = 0; i < 4; ++i) file[file.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        Try(file);
    }
    return 0;
}
