// libFuzzer entry point for the PNG reader, as PictureReaderFuzz.h tells.
#include <cstddef>
#include <cstdint>

#include "adapters/libpng/PngReader.h"
#include "tests/fuzz/PictureReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return picture_reader_fuzz::Run<PngReader>(data, size);
}
