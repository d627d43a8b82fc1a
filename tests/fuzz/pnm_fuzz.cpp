// libFuzzer entry point for the PPM/PGM reader, as PictureReaderFuzz.h tells.
#include <cstddef>
#include <cstdint>

#include "adapters/pictures/PnmReader.h"
#include "tests/fuzz/PictureReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return picture_reader_fuzz::Run<PnmReader>(data, size);
}
