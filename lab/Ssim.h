#pragma once

#include <vector>

#include "core/CodecExecution.h"
#include "core/PixelBuffer.h"

// The structural similarity index of two pictures of the same size (see Metrics.h for
// the definition), on one channel: blue, green or red as stored, or Y.
class Ssim {
public:
    enum class Channel { Blue = 0, Green = 1, Red = 2, Y = 3 };

    // The side of the window; pictures narrower or lower have no SSIM.
    static constexpr int kWindow = 11;
    static bool Defined(const PixelBuffer& picture) { return picture.width >= kWindow && picture.height >= kWindow; }

    // The mean of the map. The sum runs over fixed pieces of the map in a fixed order,
    // so the result is the same for any thread count.
    static double Mean(const PixelBuffer& a, const PixelBuffer& b, Channel channel, int threads);
    // The means of several channels in one pass over the pictures; each the same
    // number as Mean gives.
    static std::vector<double> Means(const PixelBuffer& a, const PixelBuffer& b, const std::vector<Channel>& channels,
                                     int threads);
    // The same on a given vector path (MOZARO_SIMD picks it for the others; a path the
    // processor lacks runs the plain loops). Every path gives the same bits.
    static std::vector<double> Means(const PixelBuffer& a, const PixelBuffer& b, const std::vector<Channel>& channels,
                                     int threads, CodecExecution::SimdPath path);

    // The means of several channels of several test pictures against one reference in
    // one pass, the reference's own window sums computed once for all of them:
    // result[t][c] is the number Mean gives for tests[t] and channels[c].
    static std::vector<std::vector<double>> MeansOfEach(const PixelBuffer& reference,
                                                        const std::vector<const PixelBuffer*>& tests,
                                                        const std::vector<Channel>& channels, int threads,
                                                        CodecExecution::SimdPath path);

    // The whole map, (width - 10) x (height - 10) values, row r being the window
    // centred on memory row r + 5.
    static std::vector<double> Map(const PixelBuffer& a, const PixelBuffer& b, Channel channel, int threads);
};
