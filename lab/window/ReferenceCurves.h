#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/MetricChoice.h"
#include "lab/Sweep.h"
#include "lab/window/RdCurves.h"

class ChartPanel;
class QMenu;

// The reference codecs' curves on the rate-distortion chart: a sweep of the chosen
// codecs alone (lab/Sweep with references, at the chart's qualities, with the metrics
// the chart takes) on a thread of its own, handed to the chart once done as further
// series, one a codec, named by it (ChartPanel::SetOtherSeries). A new request, a new
// picture or Stop ends the sweep under way between two points; its points are dropped.
// A new choice of codecs or metrics does not wait for it (a library may take a while
// over one point of a large picture): it winds down beside the new one, joined later.
class ReferenceCurves : public QObject {
    Q_OBJECT
public:
    explicit ReferenceCurves(ChartPanel* charts);
    ~ReferenceCurves() override;

    // A new picture (borrowed; it must stay until the next SetPicture or Stop): the
    // curves of the one before go, the chosen codecs' are made for it.
    void SetPicture(const PixelBuffer& picture);
    // The codecs whose curves are wanted, by their ReferenceCodecs names, in the order
    // to draw them; an empty list takes the curves away.
    void SetCodecs(std::vector<std::string> codecs);
    const std::vector<std::string>& Codecs() const { return m_codecs; }
    // Fills `menu` with a checkable entry per reference codec this program knows (one
    // this build lacks disabled, the reason as its tool tip); checking and unchecking
    // them chooses the codecs (SetCodecs).
    void FillMenu(QMenu* menu);
    // The codecs checked in the menu, by name, for the settings; and checking them
    // again (names this build lacks, or does not know, are passed over).
    QStringList ChosenNames() const;
    void Choose(const QStringList& names);
    // The further metrics of every point (View > Metrics); curves made without one of
    // them are made again.
    void SetMetricChoice(const MetricChoice& choice);
    // Stops the sweeps under way between two points and waits for their threads.
    void Stop();
    // Whether a sweep's thread still runs (the wanted one, or one winding down).
    bool Busy() const;
    // The points of the curves shown, as Sweep::Run gave them.
    const std::vector<SweepPoint>& Points() const { return m_points; }
    // The curves shown, one a codec.
    static std::vector<RdCurves::Series> SeriesOf(const std::vector<SweepPoint>& points);

    // Called on the sweep's thread after each point with (done, total), for tests.
    void SetPointHook(std::function<void(std::size_t, std::size_t)> hook) { m_pointHook = std::move(hook); }
    // Asks the sweep under way to stop between two points, without waiting; from any
    // thread. Its end is still reported (finished, not complete).
    void Cancel() { m_cancelledThrough.store(m_job.load()); }

signals:
    // The sweep of the latest request ended: `complete`, or stopped (cancelled, or a
    // codec failed, with the reason in `message`).
    void finished(bool complete, QString message);
    // Work under way or just ended, for the status bar.
    void status(QString message);

private:
    void Start();
    // Leaves the sweep under way to stop by itself, unreported, and joins the threads
    // of those that have ended.
    void Abandon();

    ChartPanel* m_charts;
    PixelBuffer m_picture{};
    std::vector<std::string> m_codecs;
    MetricChoice m_metrics;
    std::vector<SweepPoint> m_points;
    QMenu* m_menu = nullptr;
    std::function<void(std::size_t, std::size_t)> m_pointHook;
    struct Run {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Run> m_runs;
    // The request whose sweep is wanted (moved on the window's thread only); a sweep
    // of another one stops at its next point, and so does one Cancel reached.
    std::atomic<std::uint64_t> m_job{0};
    std::atomic<std::uint64_t> m_cancelledThrough{0};
};
