#pragma once

#include <cstdint>
#include <vector>

// A literal transcription of the wavelet codec's steps, each through a temporary of
// the whole region, written for clarity alone. The codec's own steps must give the
// same planes.
class ReferenceWavelet {
public:
    ReferenceWavelet(std::int32_t width, std::int32_t height, const std::vector<std::int32_t> planes[3]);

    void SplitRows(std::int32_t w, std::int32_t h, int k);
    void SplitColumns(std::int32_t w, std::int32_t h, int k);
    void MergeRows(std::int32_t w, std::int32_t h, int k);
    void MergeColumns(std::int32_t w, std::int32_t h, int k);
    void Compress(std::int32_t levels, float threshold);

    std::int32_t width;
    std::int32_t height;
    std::vector<std::int32_t> planes[3];
};
