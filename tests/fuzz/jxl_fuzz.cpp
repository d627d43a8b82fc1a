// libFuzzer entry point for the jxl reference codec's decoder (JPEG XL through its
// library) on any bytes, as ReferenceDecoderFuzz.h tells.
#include <cstddef>
#include <cstdint>

#include "adapters/libjxl/JxlCodec.h"
#include "tests/fuzz/ReferenceDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return reference_decoder_fuzz::Run<JxlCodec>(data, size);
}
