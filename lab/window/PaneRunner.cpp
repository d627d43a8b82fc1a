/*
 * Runs the panes' jobs one at a time on a worker thread and hands the outcomes back to the
 * window's thread. Run puts a job in its pane's single slot, Loop takes it out and computes it
 * unlocked, and a queued call stores the outcome and emits ready. A generation number per pane
 * decides whether an outcome is still wanted. One condition variable serves both the worker and
 * Wait, so it is notified with notify_all.
 */
#include "lab/window/PaneRunner.h"

#include <QCoreApplication>

#include <new>

#include "adapters/codecs/ReferenceCodecs.h"
#include "core/CodecExecution.h"
#include "lab/session/LabSession.h"
#include "lab/window/ReferenceResult.h"

// The thread is the last member declared, so the lock, the slots and the flags exist before Loop
// touches them.
PaneRunner::PaneRunner() : m_thread([this] { Loop(); }) {}

PaneRunner::~PaneRunner() {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        for (auto& job : m_queued) job.reset();
    }
    m_wake.notify_all();
    // A job already running is not interrupted: the join waits until it has finished.
    m_thread.join();
}

void PaneRunner::SetOriginal(std::shared_ptr<const Bitmap> original) {
    m_original = std::move(original);
    for (std::size_t i = 0; i < kPanes; ++i) {
        // Outdates a job that is already out: if it carries generation 5 and this makes it 6, its
        // report is dropped when it arrives.
        ++m_generation[i];
        m_results[i].reset();
    }
    const std::lock_guard<std::mutex> lock(m_lock);
    for (auto& job : m_queued) job.reset();
}

void PaneRunner::Run(int pane, const LabStep& step, const std::string& reference) {
    if (pane < 0 || pane >= kPanes || !m_original) return;
    const auto i = static_cast<std::size_t>(pane);
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Overwrites a job still waiting in the slot. The job shares ownership of the picture, so
        // a later SetOriginal cannot free it during the run.
        m_queued[i] = Job{++m_generation[i], step, reference, m_original};
    }
    m_wake.notify_all();
}

void PaneRunner::Wait() {
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [this] {
            if (m_running) return false;
            for (const auto& job : m_queued)
                if (job) return false;
            return true;
        });
    }
    // The worker posts its report before it clears m_running, so the reports are already waiting
    // here. Call this on the window's thread, as the reports write m_results.
    QCoreApplication::sendPostedEvents(this);
}

void PaneRunner::Loop() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        std::optional<Job> job;
        int pane = 0;
        m_wake.wait(lock, [&] {
            if (m_stop) return true;
            // The lowest pane with a job goes first, whatever the order of the requests.
            for (int i = 0; i < kPanes; ++i)
                if (m_queued[static_cast<std::size_t>(i)]) {
                    pane = i;
                    return true;
                }
            return false;
        });
        if (m_stop) return;
        job = std::move(m_queued[static_cast<std::size_t>(pane)]);
        // Moving from an optional leaves it engaged, so without the reset the slot would still
        // look full and be run again.
        m_queued[static_cast<std::size_t>(pane)].reset();
        m_running = true;
        // Compute can take long; unlocked, it does not hold up Run or SetOriginal.
        lock.unlock();
        auto outcome = std::make_shared<Outcome>(Compute(*job));
        // Reported on the window's thread, where a newer request for the pane drops it.
        QMetaObject::invokeMethod(
            this,
            [this, pane, generation = job->generation, outcome] {
                const auto i = static_cast<std::size_t>(pane);
                if (generation != m_generation[i]) return;
                m_results[i] = std::move(*outcome);
                emit ready(pane);
            },
            Qt::QueuedConnection);
        lock.lock();
        m_running = false;
        m_wake.notify_all();
    }
}

PaneRunner::Outcome PaneRunner::Compute(const Job& job) {
    Outcome out;
    out.step = job.step;
    out.reference = job.reference;
    try {
        if (!job.reference.empty()) {
            std::string why;
            const std::unique_ptr<ReferenceCodec> codec = ReferenceCodecs::Make(job.reference, &why);
            if (!codec) {
                out.failure = QString::fromStdString(why);
                return out;
            }
            const PixelBuffer& original = job.original->Pixels();
            auto decoded = std::make_shared<Bitmap>(original.width, original.height);
            const Status status = ReferenceResult::Run(*codec, original, job.step.quality,
                                                       CodecExecution::ThreadsFromEnvironment(), decoded->Pixels(),
                                                       &out.numbers);
            if (!status.Ok()) {
                out.failure = QString::fromStdString(status.Message());
                return out;
            }
            out.picture = std::move(decoded);
            return out;
        }
        LabSession session(std::make_unique<Bitmap>(job.original->Pixels()));
        const bool wavelet = job.step.codec == LabStep::Codec::Wavelet;
        // The rate estimate is of the picture the step starts from: taken before it runs.
        const LabMeasures::Numbers rate = LabMeasures::MeasureRate(
            session.Current(), wavelet ? session.WaveletPlanes() : nullptr, job.step, session.Threads());
        if (!session.Apply(job.step)) {
            out.failure = tr("cancelled");
            return out;
        }
        out.numbers = LabMeasures::Measure(session.Original(), session.Current(), session.Current(), nullptr,
                                           std::nullopt, session.Threads());
        // Set after Measure, whose result replaces all of the numbers, including a step or rate
        // stored earlier.
        out.numbers.step = job.step;
        out.numbers.rate = rate.rate;
        out.picture = std::make_shared<Bitmap>(session.Current());
    } catch (const std::bad_alloc&) {
        // A failed outcome must have no picture, wherever the memory ran out.
        out.picture.reset();
        out.failure = tr("picture too large for memory");
    }
    return out;
}
