// libFuzzer entry point for the avif reference codec's decoder (AVIF through its
// library) on any bytes, as ReferenceDecoderFuzz.h tells.
#include <cstddef>
#include <cstdint>

#include "adapters/libavif/AvifCodec.h"
#include "tests/fuzz/ReferenceDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return reference_decoder_fuzz::Run<AvifCodec>(data, size);
}
