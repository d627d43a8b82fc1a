#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/Bitmap.h"
#include "lab/LabStep.h"
#include "lab/session/LabMeasures.h"

// Runs each pane's step on the picture as loaded, as `mozaro-cli IN OUT STEP` runs it,
// and measures the result (its rate estimate, PSNR and SSIM), on a thread of its own;
// or a reference codec's, through its real file (ReferenceResult), the file's size
// standing for the rate.
// Only the last step asked for each pane is run; an older one still queued is dropped,
// one that ran is not reported.
class PaneRunner : public QObject {
    Q_OBJECT
public:
    static constexpr int kPanes = 4;

    PaneRunner();
    ~PaneRunner() override;

    // The picture the steps run on; drops the runs queued and the results.
    void SetOriginal(std::shared_ptr<const Bitmap> original);
    // `reference` names a reference codec ("webp") to run at the step's quality in place
    // of the step's codec; empty for the lab's own.
    void Run(int pane, const LabStep& step, const std::string& reference = {});

    struct Outcome {
        LabStep step;
        std::string reference;
        std::shared_ptr<const Bitmap> picture;  // null when it failed
        LabMeasures::Numbers numbers;
        QString failure;
    };
    // The last outcome reported for the pane (ready), if any.
    const std::optional<Outcome>& Result(int pane) const { return m_results[static_cast<std::size_t>(pane)]; }
    // Blocks until every run queued is done, and reports them (tests).
    void Wait();

signals:
    void ready(int pane);

private:
    struct Job {
        std::uint64_t generation = 0;
        LabStep step;
        std::string reference;
        std::shared_ptr<const Bitmap> original;
    };
    void Loop();
    static Outcome Compute(const Job& job);

    std::array<std::optional<Outcome>, kPanes> m_results;  // the window's thread only
    std::array<std::uint64_t, kPanes> m_generation{};       // the window's thread only
    std::shared_ptr<const Bitmap> m_original;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::array<std::optional<Job>, kPanes> m_queued;  // under m_lock
    bool m_running = false;                           // under m_lock: a job is out
    bool m_stop = false;                              // under m_lock
    std::thread m_thread;
};
