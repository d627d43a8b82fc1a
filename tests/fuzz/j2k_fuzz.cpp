// libFuzzer entry point for the j2k reference codec's decoder (JPEG 2000 through its
// library) on any bytes, as ReferenceDecoderFuzz.h tells.
#include <cstddef>
#include <cstdint>

#include "adapters/openjpeg/J2kCodec.h"
#include "tests/fuzz/ReferenceDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return reference_decoder_fuzz::Run<J2kCodec>(data, size);
}
