// The worker stops a metric pass that a newer request has made useless, between the
// pass's bands, and never reports it. Butteraugli's hooks stand in here for a pass of
// four bands that asks its token before each, as the adapter's bands do; the hook of
// the first request posts the newer one during its first band, as a slider moved
// while the numbers are measured would.

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lab/MetricCancel.h"
#include "lab/session/LabSession.h"
#include "lab/window/LabWorker.h"
#include "tests/lab/session/LabPictures.h"
#include "tests/support/TestApplication.h"

namespace {

constexpr int kBands = 4;
constexpr int kWidth = 120;
constexpr int kHeight = 90;
const RegionCoding::Rect kWhole{0, 0, kWidth, kHeight};

// Bands run by the first and by the second call of a hook, and the newer request.
struct Log {
    std::atomic<int> calls{0};
    std::atomic<int> bands[2] = {0, 0};
    std::atomic<std::uint64_t> newer{0};

    // One call of the stand-in pass; `postNewer` comes during the first call's first band.
    template <class PostNewer>
    int Run(const MetricCancel& cancel, PostNewer&& postNewer) {
        const int call = ++calls;
        for (int band = 0; band < kBands; ++band) {
            cancel.Check();
            if (call <= 2) ++bands[call - 1];
            if (call == 1 && band == 0) newer = postNewer();
        }
        return call;
    }
};

// What each numbersReady said, read on the worker as it was sent.
struct Report {
    std::uint64_t request;
    bool furtherPending;
    std::optional<double> butteraugliMax;
};

class LabWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        worker.SetSession(std::make_unique<LabSession>(LabPictures::Pattern(kWidth, kHeight, 9)));
    }
    LabWorker worker;
};

TEST_F(LabWorkerTest, SupersededMetricsAreCutAfterTheirFirstBandAndNeverReported) {
    auto log = std::make_shared<Log>();
    MetricChoice choice;
    choice.butteraugli = true;
    LabWorker* w = &worker;
    choice.butteraugliOf = [log, w](const PixelBuffer&, const PixelBuffer&, const MetricCancel& cancel, Metrics* m) {
        m->butteraugliMax = log->Run(cancel, [w] {
            return w->Post(LabWorker::Change::None, LabStep{LabStep::Codec::Cosine, 60}, kWhole);
        });
        return Status{};
    };
    worker.SetMetricChoice(choice);
    std::mutex lock;
    std::vector<Report> reports;
    QObject::connect(
        &worker, &LabWorker::numbersReady, &worker,
        [&](quint64 request) {
            const LabMeasures::Numbers n = worker.Numbers();
            const std::lock_guard<std::mutex> hold(lock);
            reports.push_back({request, n.furtherPending, n.metrics.butteraugliMax});
        },
        Qt::DirectConnection);

    const std::uint64_t first = worker.Post(LabWorker::Change::None, LabStep{LabStep::Codec::Cosine, 30}, kWhole);
    worker.WaitIdle();  // the first request, which posts the newer one
    worker.WaitIdle();  // the newer one
    ASSERT_NE(log->newer.load(), 0u);
    EXPECT_EQ(log->bands[0].load(), 1);       // cut after its first band
    EXPECT_EQ(log->bands[1].load(), kBands);  // the newer pass ran whole
    EXPECT_EQ(log->calls.load(), 2);

    const std::lock_guard<std::mutex> hold(lock);
    ASSERT_FALSE(reports.empty());
    for (const Report& r : reports)
        if (r.request == first) {
            EXPECT_TRUE(r.furtherPending);
            EXPECT_FALSE(r.butteraugliMax);
        }
    EXPECT_EQ(reports.back().request, log->newer.load());
    EXPECT_FALSE(reports.back().furtherPending);
    EXPECT_EQ(reports.back().butteraugliMax, 2.0);
    EXPECT_EQ(worker.Numbers().metrics.butteraugliMax, 2.0);
}

// A map request that a newer one replaces while its map is made stops the same way,
// and only the newer map is reported.
TEST_F(LabWorkerTest, SupersededMapIsCutAfterItsFirstBandAndNeverReported) {
    worker.Post(LabWorker::Change::None, LabStep{LabStep::Codec::Cosine, 30}, kWhole);
    worker.WaitIdle();
    auto log = std::make_shared<Log>();
    LabWorker* w = &worker;
    std::shared_ptr<LabMeasures::ButteraugliMapOf> map = std::make_shared<LabMeasures::ButteraugliMapOf>();
    *map = [log, w, map](const PixelBuffer& a, const PixelBuffer&, const MetricCancel& cancel,
                         std::vector<float>* values) {
        values->assign(static_cast<std::size_t>(a.width) * a.height,
                       static_cast<float>(log->Run(cancel, [w, map] {
                           return w->RequestMap(LabMeasures::HeatKind::Butteraugli, *map);
                       })));
        return Status{};
    };
    std::mutex lock;
    std::vector<std::uint64_t> ready;
    QObject::connect(
        &worker, &LabWorker::mapReady, &worker,
        [&](quint64 request) {
            const std::lock_guard<std::mutex> hold(lock);
            ready.push_back(request);
        },
        Qt::DirectConnection);
    const std::uint64_t first = worker.RequestMap(LabMeasures::HeatKind::Butteraugli, *map);
    worker.WaitIdle();
    worker.WaitIdle();
    *map = nullptr;  // the hook holds itself
    ASSERT_NE(log->newer.load(), 0u);
    EXPECT_EQ(log->bands[0].load(), 1);
    EXPECT_EQ(log->bands[1].load(), kBands);
    EXPECT_EQ(ready, std::vector<std::uint64_t>{log->newer.load()});
    EXPECT_FALSE(worker.TakeMap(first));
    const std::optional<LabWorker::Map> taken = worker.TakeMap(log->newer.load());
    ASSERT_TRUE(taken);
    ASSERT_TRUE(taken->status.Ok());
    ASSERT_TRUE(taken->picture);
    ASSERT_EQ(taken->values.size(), static_cast<std::size_t>(kWidth) * kHeight);
    EXPECT_EQ(taken->values.front(), 2.0f);
}

}  // namespace
