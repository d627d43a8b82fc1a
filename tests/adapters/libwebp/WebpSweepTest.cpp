// The lab's sweep over the webp reference codec: each point is the codec's own file
// and the lab's metrics on its decoded picture, the same for every thread count.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "adapters/libwebp/WebpCodec.h"
#include "core/Bitmap.h"
#include "lab/Metrics.h"
#include "lab/Sweep.h"
#include "tests/support/TestPicture.h"

namespace {

// Runs one sweep setup with 1, 2 and 8 threads and keeps each result list. The first run is
// checked against direct calls to the codec and to Metrics::Measure; the later runs are then
// compared only with the first. One options object serves all three runs, and just its thread
// count changes between them, so a difference can only come from threading. The checks rely on
// point order: wavelet points first, then the webp points in the order the qualities were listed.
TEST(WebpSweep, PointsAreTheCodecsFilesTheSameOnEveryThreadCount) {
    if (!WebpCodec::Available()) GTEST_SKIP() << WebpCodec::Missing();
    const auto picture = GradientsEdgesNoise(61, 35);
    const WebpCodec codec;
    Sweep::Options options;
    options.dct = false;
    options.wavelet = true;
    options.qualities = {90, 10, 50, 75, 30};  // more than a group of threads, out of order
    // Holds a pointer to the local codec, which therefore has to outlive the sweeps below.
    options.references = {&codec};
    // Three divides neither the five points of one codec nor the ten in all, so equal full passes
    // cannot cover them.
    options.pointsPerPass = 3;
    options.metrics.ssimulacra2 = true;

    std::vector<std::vector<SweepPoint>> runs;
    for (const int threads : {1, 2, 8}) {
        options.threads = threads;
        std::vector<SweepPoint> points;
        ASSERT_TRUE(Sweep::Run(picture->Pixels(), options, &points));
        runs.push_back(points);
    }
    const std::vector<SweepPoint>& points = runs[0];
    ASSERT_EQ(points.size(), 10u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(points[i].reference.empty());
        EXPECT_EQ(points[i].CodecName(), "wavelet");
    }
    for (std::size_t i = 0; i < 5; ++i) {
        // With i = 0 this is points[5], expected at quality 90, the first listed and not the
        // lowest.
        const SweepPoint& p = points[5 + i];
        SCOPED_TRACE(p.Text());
        EXPECT_EQ(p.reference, "webp");
        EXPECT_EQ(p.step.quality, options.qualities[i]);
        EXPECT_FALSE(p.rate.available);  // no estimate for a library's file
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(codec.Encode(picture->Pixels(), p.step.quality, 1, &file).Ok());
        ASSERT_TRUE(p.rate.coded.available);
        EXPECT_EQ(p.rate.coded.bytes, file.size());
        EXPECT_DOUBLE_EQ(p.rate.coded.bpp, 8.0 * file.size() / (61.0 * 35.0));
        Bitmap decoded(61, 35);
        ASSERT_TRUE(codec.Decode(file.data(), file.size(), 1, decoded.Pixels()).Ok());
        const Metrics direct = Metrics::Measure(picture->Pixels(), decoded.Pixels(), 1, options.metrics);
        // Compared exactly, without a tolerance: the same pixels and metric options must give
        // identical values.
        EXPECT_EQ(p.metrics.psnr, direct.psnr);
        EXPECT_EQ(p.metrics.ssimY, direct.ssimY);
        EXPECT_EQ(p.metrics.ssimulacra2, direct.ssimulacra2);
    }
    for (std::size_t run = 1; run < runs.size(); ++run)
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(points[i].Text());
            EXPECT_EQ(runs[run][i].Text(), points[i].Text());
            EXPECT_EQ(runs[run][i].rate.coded.bytes, points[i].rate.coded.bytes);
            EXPECT_EQ(runs[run][i].metrics.psnr, points[i].metrics.psnr);
            EXPECT_EQ(runs[run][i].metrics.ssimRgb, points[i].metrics.ssimRgb);
            EXPECT_EQ(runs[run][i].metrics.ssimulacra2, points[i].metrics.ssimulacra2);
        }
}

}  // namespace
