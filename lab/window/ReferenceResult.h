#pragma once

#include <cstdint>
#include <vector>

#include "core/PixelBuffer.h"
#include "core/Status.h"
#include "lab/ReferenceCodec.h"
#include "lab/session/LabMeasures.h"

// A reference codec's live result in the lab window: the whole picture coded into the
// codec's real file and decoded again (these codecs are not coded region by region),
// with the numbers mozaro-cli --code prints for it: the file's bytes and bits per
// pixel, and the metrics of the decoded picture against the picture.
class ReferenceResult {
public:
    // Codes `picture` at `quality` (1..100) through `codec` and decodes the file into
    // `decoded` (the picture's size). `numbers` gets the file's size and the metrics
    // always taken (the further ones are LabMeasures::MeasureFurther's). Fails with
    // the library's reason. Throws std::bad_alloc when memory runs out.
    static Status Run(const ReferenceCodec& codec, const PixelBuffer& picture, std::int32_t quality, int threads,
                      const PixelBuffer& decoded, LabMeasures::Numbers* numbers);
};
