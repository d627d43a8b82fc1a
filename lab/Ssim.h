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

    // The means of several channels of several test pictures against one reference, in
    // one pass, the reference's own window sums computed once for all of them:
    // result[t][c] is the mean of the map of tests[t] and channels[c]. The sums run over
    // fixed pieces of the map in a fixed order, so the results are the same for any
    // thread count (0: MOZARO_THREADS or all hardware threads), any vector path (a path
    // the processor lacks runs the plain kernels) and any company of test pictures.
    static std::vector<std::vector<double>> Means(const PixelBuffer& reference,
                                                  const std::vector<const PixelBuffer*>& tests,
                                                  const std::vector<Channel>& channels, int threads,
                                                  CodecExecution::SimdPath path);

    // The whole map of one channel, (width - 10) x (height - 10) values, row r being the
    // window centred on memory row r + 5; the same for any thread count and path.
    static std::vector<double> Map(const PixelBuffer& a, const PixelBuffer& b, Channel channel, int threads,
                                   CodecExecution::SimdPath path);
};
