/*
 * Sweeps the chosen reference codecs over the current picture on a background thread and hands the
 * finished curves to the chart. Each sweep carries a number from m_job; its progress callback and
 * its queued result both compare that number with the latest one, so an outdated sweep stops and
 * its result is dropped. Results return through this object's event loop, so m_points and the
 * chart are not touched from the sweep's thread. Threads stay in m_runs until joined, by Abandon
 * once they have ended or by Stop, which waits for them.
 */
#include "lab/window/ReferenceCurves.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>
#include <memory>
#include <new>

#include "adapters/codecs/ReferenceCodecs.h"
#include "core/CodecExecution.h"
#include "lab/window/ChartPanel.h"

ReferenceCurves::ReferenceCurves(ChartPanel* charts) : QObject(charts), m_charts(charts) {}

// The threads use this object, and destroying a std::thread that was not joined would terminate
// the program.
ReferenceCurves::~ReferenceCurves() { Stop(); }

void ReferenceCurves::Abandon() {
    // What the stopped sweep sends back is not wanted.
    ++m_job;
    // A thread is joined here only once its flag is set, when it has nothing left but to post its
    // result, so the join is short. The others stay listed for a later call.
    std::erase_if(m_runs, [](Run& run) {
        if (!run.done->load()) return false;
        run.thread.join();
        return true;
    });
}

void ReferenceCurves::Stop() {
    // Moving the job number first makes the running sweeps give up at their next progress call;
    // joining without it would wait for whole sweeps.
    Abandon();
    for (Run& run : m_runs) run.thread.join();
    m_runs.clear();
}

bool ReferenceCurves::Busy() const {
    return std::any_of(m_runs.begin(), m_runs.end(), [](const Run& run) { return !run.done->load(); });
}

void ReferenceCurves::SetPicture(const PixelBuffer& picture) {
    // The pixels are borrowed and a running sweep still reads the old ones, so all threads must
    // have ended before the caller may let that picture go.
    Stop();
    m_picture = picture;
    m_points.clear();
    m_charts->SetOtherSeries({});
    Start();
}

void ReferenceCurves::SetCodecs(std::vector<std::string> codecs) {
    // No wait is needed here: the picture stays, and the old sweep holds its own codecs and
    // settings.
    Abandon();
    m_codecs = std::move(codecs);
    m_points.clear();
    m_charts->SetOtherSeries({});
    Start();
}

void ReferenceCurves::FillMenu(QMenu* menu) {
    m_menu = menu;
    menu->setToolTipsVisible(true);
    int number = 0;
    for (const ReferenceCodecs::Entry& entry : ReferenceCodecs::Known()) {
        // Numbered for the keyboard, as the recent files are: the names share letters.
        QAction* action =
            menu->addAction(QStringLiteral("&%1 %2").arg(++number).arg(QString::fromStdString(entry.name)));
        action->setCheckable(true);
        // The name is kept as data because the entry's text also holds the number and the keyboard
        // mark, as in "&1 webp".
        action->setData(QString::fromStdString(entry.name));
        if (!entry.available) {
            action->setEnabled(false);
            action->setToolTip(tr("Not available: %1").arg(QString::fromStdString(entry.missing)));
            continue;
        }
        action->setToolTip(tr("Draw %1's curve, swept in the background at the chart's qualities")
                               .arg(QString::fromStdString(entry.name)));
        connect(action, &QAction::toggled, this, [this] {
            // The codecs in the menu's order, whichever was checked last.
            std::vector<std::string> codecs;
            for (const QAction* a : m_menu->actions())
                if (a->isChecked()) codecs.push_back(a->data().toString().toStdString());
            SetCodecs(std::move(codecs));
        });
    }
}

QStringList ReferenceCurves::ChosenNames() const {
    QStringList names;
    for (const std::string& name : m_codecs) names << QString::fromStdString(name);
    return names;
}

void ReferenceCurves::Choose(const QStringList& names) {
    if (m_menu == nullptr) return;
    // Checked without a sweep for each; one for them all after.
    for (QAction* a : m_menu->actions()) {
        const QSignalBlocker quiet(a);
        // An entry that was checked but is not in the list is unchecked too, so the menu ends up
        // matching the list.
        a->setChecked(a->isEnabled() && names.contains(a->data().toString()));
    }
    std::vector<std::string> codecs;
    for (const QAction* a : m_menu->actions())
        if (a->isChecked()) codecs.push_back(a->data().toString().toStdString());
    // An unchanged choice keeps its curves and starts no sweep.
    if (codecs != m_codecs) SetCodecs(std::move(codecs));
}

void ReferenceCurves::SetMetricChoice(const MetricChoice& choice) {
    // Only a metric newly asked for needs a sweep. Adding butteraugli to msssim makes the curves
    // again; taking it away does not, since the points then merely hold more than is wanted. The
    // old curves stay on the chart until the new ones are done.
    const bool more = (choice.msssim && !m_metrics.msssim) || (choice.ssimulacra2 && !m_metrics.ssimulacra2) ||
                      (choice.butteraugli && !m_metrics.butteraugli);
    m_metrics = choice;
    if (!more) return;
    Abandon();
    Start();
}

std::vector<RdCurves::Series> ReferenceCurves::SeriesOf(const std::vector<SweepPoint>& points) {
    std::vector<RdCurves::Series> series;
    // The points of one codec must lie together, as a new series begins wherever the name changes:
    // a, a, b gives two series, but a, b, a would give three.
    for (const SweepPoint& p : points) {
        if (series.empty() || series.back().codec != p.reference) series.push_back(RdCurves::Series{p.reference, {}});
        // No lab step gives a reference codec's point: clicking it chooses nothing.
        series.back().points.push_back(RdCurves::Point{p.step.quality, p.rate, p.metrics, std::nullopt});
    }
    return series;
}

void ReferenceCurves::Start() {
    // Codecs chosen before there is a picture are only remembered; SetPicture starts their sweep.
    if (m_picture.base == nullptr || m_codecs.empty()) return;
    std::vector<std::shared_ptr<const ReferenceCodec>> codecs;
    for (const std::string& name : m_codecs) {
        std::string why;
        std::unique_ptr<ReferenceCodec> codec = ReferenceCodecs::Make(name, &why);
        // A codec that cannot be made is reported and left out, and the others are still swept.
        if (!codec) {
            emit status(tr("No %1 curve: %2").arg(QString::fromStdString(name), QString::fromStdString(why)));
            continue;
        }
        codecs.push_back(std::move(codec));
    }
    if (codecs.empty()) return;
    const std::uint64_t job = ++m_job;
    auto done = std::make_shared<std::atomic<bool>>(false);
    emit status(tr("Sweeping the reference codecs..."));
    const PixelBuffer picture = m_picture;
    const MetricChoice metrics = m_metrics;
    std::thread thread([this, job, done, picture, metrics, codecs = std::move(codecs)] {
        std::vector<SweepPoint> points;
        bool complete = false;
        QString message;
        // An exception leaving a thread's function would terminate the program, so these become
        // the message, with `complete` still false.
        try {
            Sweep::Options options;
            options.dct = false;
            options.wavelet = false;
            options.qualities = ChartPanel::SweepQualities();
            // Half the threads, as the chart's own sweep: the live result stays quick.
            options.threads = std::max(1, CodecExecution::ThreadsFromEnvironment() / 2);
            options.metrics = metrics;
            for (const auto& codec : codecs) options.references.push_back(codec.get());
            // Cancel stores the current number, so it reaches that sweep and older ones but no
            // later one: cancelling 4 stops 4, while 5 passes the second test. A cancelled sweep
            // still equals m_job, so its end is reported, unlike an abandoned one's.
            complete = Sweep::Run(picture, options, &points, [this, job](std::size_t made, std::size_t total) {
                if (m_pointHook) m_pointHook(made, total);
                return job == m_job.load() && job > m_cancelledThrough.load();
            });
            if (!complete) message = tr("Reference curves stopped.");
        } catch (const SweepFailure& failure) {
            message = tr("Reference curves stopped: %1").arg(QString::fromStdString(failure.what()));
        } catch (const std::bad_alloc&) {
            message = tr("Reference curves stopped: not enough memory.");
        }
        done->store(true);
        // The call must be queued, not blocking: the window's thread may be waiting in join for
        // this very thread, and each would then wait for the other.
        QMetaObject::invokeMethod(
            this,
            [this, job, points = std::move(points), complete, message]() mutable {
                // A newer request may have come while this call waited in the event queue.
                if (job != m_job) return;
                // Only whole curves are drawn: a stopped sweep's points are dropped.
                if (complete) {
                    m_points = std::move(points);
                    m_charts->SetOtherSeries(SeriesOf(m_points));
                }
                emit status(complete ? tr("Reference curves done.") : message);
                emit finished(complete, message);
            },
            Qt::QueuedConnection);
    });
    m_runs.push_back(Run{std::move(thread), std::move(done)});
}
