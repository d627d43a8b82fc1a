/*
 * Searches each shown codec for the qualities nearest the typed targets and lists them in a table.
 * The search takes one codec after another on a background thread and posts each result to this
 * object's thread as soon as it is ready. m_found keeps the results by codec name and m_searching
 * the names the current search was started for, so a change of codecs searches only for what is
 * missing, while a new picture or new targets start afresh. Each search carries a number from
 * m_job; an outdated one stops, and its queued results are dropped.
 */
#include "lab/window/TargetMarks.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <new>

#include "adapters/codecs/ReferenceCodecs.h"
#include "core/CodecExecution.h"

TargetMarks::TargetMarks(QWidget* parent)
    : QObject(parent), m_field(new QLineEdit(parent)), m_table(new QTableWidget(0, 5, parent)) {
    m_field->setPlaceholderText(tr("bpp: 0.5, 1"));
    m_field->setToolTip(
        tr("Targets to ring on the chart: each curve's quality nearest each bits per pixel "
           "(bpp: 0.5, 1) or metric value (psnr: 35; also psnr_y, ssim, msssim, ssimulacra2), "
           "lists joined by ';', found as mozaro-cli --sweep --target-bpp finds them"));
    m_field->setClearButtonEnabled(true);
    m_field->setAccessibleName(tr("Targets"));
    m_table->setAccessibleName(tr("Qualities found for the targets"));
    connect(m_field, &QLineEdit::editingFinished, this, [this] {
        std::vector<TargetSearch::Target> targets;
        const bool ok = ParseText(m_field->text(), &targets);
        // A text that is not a list is marked and changes nothing.
        m_field->setStyleSheet(ok ? QString() : QStringLiteral("color: #c00000"));
        // The signal also comes when the field loses focus with its text unchanged; without the
        // comparison that would throw the results away and search again.
        if (ok && targets != m_targets) SetTargets(std::move(targets));
    });
    m_table->setHorizontalHeaderLabels({tr("Codec"), tr("Target"), tr("Quality"), tr("Bpp"), tr("Reached")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Never wider than the dock gives it; as high as a few rows, scrolled beyond.
    m_table->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_table->hide();
}

// The search threads use this object, so they must be joined before its members go.
TargetMarks::~TargetMarks() { Stop(); }

// Splits "bpp: 0.5, 1; psnr: 35" into the groups "bpp:0.5,1" and "psnr:35" and gathers the targets
// of both. Empty groups are skipped, so an empty text succeeds with no targets, which clears them.
// `targets` is written only when the whole text is good.
bool TargetMarks::ParseText(const QString& text, std::vector<TargetSearch::Target>* targets) {
    QString packed = text;
    packed.remove(QChar(' ')).remove(QChar('\t'));
    std::vector<TargetSearch::Target> parsed;
    for (const QString& group : packed.split(QChar(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = group.indexOf(QChar(':'));
        const std::optional<TargetSearch::Measure> measure =
            colon < 0 ? std::optional(TargetSearch::Measure::Bpp)
                      : TargetSearch::Parse(group.left(colon).toLower().toStdString());
        // Without a colon, `colon` is -1 and mid(0) takes the whole group, so a plain "0.5,1" is
        // read as bits per pixel.
        if (!measure || !TargetSearch::ParseValues(*measure, group.mid(colon + 1).toStdString(), &parsed)) return false;
    }
    *targets = std::move(parsed);
    return true;
}

QString TargetMarks::TargetText(const TargetSearch::Target& target) {
    return QStringLiteral("%1 %2").arg(TargetSearch::Name(target.measure), QString::number(target.value, 'g', 6));
}

void TargetMarks::Abandon() {
    ++m_job;
    // Cleared here because the abandoned search's closing call returns early on its old number and
    // would leave the names behind.
    m_searching.clear();
    // Joins only threads that have flagged their end, so the window does not wait for a search
    // still winding down.
    std::erase_if(m_runs, [](Run& run) {
        if (!run.done->load()) return false;
        run.thread.join();
        return true;
    });
}

void TargetMarks::Stop() {
    Abandon();
    // Abandon has moved the job number, so the remaining threads stop the next time they ask
    // whether to go on.
    for (Run& run : m_runs) run.thread.join();
    m_runs.clear();
}

bool TargetMarks::Busy() const {
    return std::any_of(m_runs.begin(), m_runs.end(), [](const Run& run) { return !run.done->load(); });
}

void TargetMarks::SetPicture(const PixelBuffer& picture) {
    // The copied buffer refers to the same pixels, so threads reading the old picture must end
    // before it is replaced.
    Stop();
    m_picture = picture;
    m_found.clear();
    UpdateTable();
    emit changed();
    Start();
}

void TargetMarks::SetCodecs(std::vector<std::string> codecs) {
    if (codecs == m_codecs) return;
    m_codecs = std::move(codecs);
    // The table follows the shown codecs at once, even if no search is needed. A codec no longer
    // shown keeps its entry in m_found, so showing it again costs nothing.
    UpdateTable();
    emit changed();
    // A search covering every shown codec goes on; otherwise one for those missing.
    const bool covered = std::all_of(m_codecs.begin(), m_codecs.end(), [this](const std::string& c) {
        return m_found.count(c) != 0 || std::find(m_searching.begin(), m_searching.end(), c) != m_searching.end();
    });
    if (covered) return;
    Abandon();
    Start();
}

void TargetMarks::SetTargets(std::vector<TargetSearch::Target> targets) {
    Abandon();
    m_targets = std::move(targets);
    // These results answer the old targets. Old ones still in the event queue cannot refill the
    // map, since Abandon has moved the job number.
    m_found.clear();
    UpdateTable();
    emit changed();
    Start();
}

std::vector<TargetSearch::Found> TargetMarks::Found() const {
    std::vector<TargetSearch::Found> found;
    // Results come in the order of the shown codecs, not the map's; a codec still being searched
    // adds nothing yet.
    for (const std::string& codec : m_codecs) {
        const auto it = m_found.find(codec);
        if (it != m_found.end()) found.insert(found.end(), it->second.begin(), it->second.end());
    }
    return found;
}

QString TargetMarks::TipOf(const TargetSearch::Found& found, const QString& codecLabel,
                           const QString& metricLine) const {
    // The rate of the point itself, which may differ from the target: one nearest to 0.5 bpp may
    // show 0.4873.
    const std::optional<double> bpp = TargetSearch::ValueOf(found.point, TargetSearch::Measure::Bpp);
    return tr("%1 at quality %2, nearest target %3\nRate: %4 bpp\n%5")
        .arg(codecLabel)
        .arg(found.point.step.quality)
        .arg(TargetText(found.target))
        .arg(bpp ? QString::number(*bpp, 'f', 4) : tr("n/a"))
        .arg(metricLine);
}

void TargetMarks::UpdateTable() {
    const std::vector<TargetSearch::Found> found = Found();
    // The table shows as soon as there are targets, even while nothing is found yet.
    m_table->setVisible(!m_targets.empty());
    m_table->setRowCount(static_cast<int>(found.size()));
    constexpr int kRowsShown = 3;
    // No results still leave room for one row, two get two, and seven get three with the rest
    // scrolled.
    const int rows = std::clamp(static_cast<int>(found.size()), 1, kRowsShown);
    m_table->setFixedHeight(m_table->horizontalHeader()->sizeHint().height() +
                            rows * m_table->verticalHeader()->defaultSectionSize() + 2 * m_table->frameWidth());
    for (std::size_t r = 0; r < found.size(); ++r) {
        const TargetSearch::Found& f = found[r];
        const int at = static_cast<int>(r);
        const std::optional<double> bpp = TargetSearch::ValueOf(f.point, TargetSearch::Measure::Bpp);
        // The table owns its items, and setItem deletes the one it replaces, so refilling leaks
        // nothing.
        m_table->setItem(at, 0, new QTableWidgetItem(QString::fromStdString(f.point.CodecName())));
        m_table->setItem(at, 1, new QTableWidgetItem(TargetText(f.target)));
        m_table->setItem(at, 2, new QTableWidgetItem(QString::number(f.point.step.quality)));
        m_table->setItem(at, 3, new QTableWidgetItem(bpp ? QString::number(*bpp, 'f', 4) : tr("n/a")));
        m_table->setItem(at, 4, new QTableWidgetItem(f.reached ? QString::number(*f.reached, 'g', 6) : tr("n/a")));
    }
}

void TargetMarks::Start() {
    if (m_picture.base == nullptr || m_targets.empty()) return;
    struct Codec {
        std::string name;
        std::shared_ptr<const ReferenceCodec> reference;  // none for the lab's own
    };
    std::vector<Codec> codecs;
    for (const std::string& name : m_codecs) {
        if (m_found.count(name) != 0) continue;
        Codec codec{name, nullptr};
        if (name != "dct" && name != "wavelet") {
            std::string why;
            codec.reference = ReferenceCodecs::Make(name, &why);
            // A codec that cannot be made is left out without a message, and the others are still
            // searched.
            if (!codec.reference) continue;
        }
        codecs.push_back(std::move(codec));
    }
    if (codecs.empty()) return;
    const std::uint64_t job = ++m_job;
    // The names are appended, so the list must have been emptied by Abandon before a new search
    // starts.
    for (const Codec& c : codecs) m_searching.push_back(c.name);
    auto done = std::make_shared<std::atomic<bool>>(false);
    const PixelBuffer picture = m_picture;
    const std::vector<TargetSearch::Target> targets = m_targets;
    // A copy is widened, so a target on msssim has its metric measured even when the window does
    // not ask for it, and the window's choice stays as it is.
    MetricChoice metrics = m_metrics;
    // The metric searched for is taken at every point, as the command line takes it.
    for (const TargetSearch::Target& t : targets) {
        metrics.msssim = metrics.msssim || t.measure == TargetSearch::Measure::MsssimY;
        metrics.ssimulacra2 = metrics.ssimulacra2 || t.measure == TargetSearch::Measure::Ssimulacra2;
    }
    std::thread thread([this, job, done, picture, targets, metrics, codecs = std::move(codecs)] {
        // Asked by the search whether to go on; the hook runs first, on the search's thread.
        const auto goOn = [this, job] {
            if (m_pointHook) m_pointHook();
            return job == m_job.load();
        };
        bool complete = true;
        QString message;
        for (const Codec& codec : codecs) {
            std::vector<TargetSearch::Found> found;
            try {
                Sweep::Options options;
                // Just one kind is switched on for each search: dct, wavelet or the one reference
                // codec. Searching codecs singly is what lets each result be posted on its own.
                options.dct = codec.name == "dct";
                options.wavelet = codec.name == "wavelet";
                if (codec.reference) options.references = {codec.reference.get()};
                // Half the threads, but at least one: 8 gives 4, while 1 would give 0 and is
                // raised to 1.
                options.threads = std::max(1, CodecExecution::ThreadsFromEnvironment() / 2);
                options.metrics = metrics;
                complete = TargetSearch::Run(picture, options, targets, &found, goOn);
                if (!complete) message = tr("Target search stopped.");
            } catch (const SweepFailure& failure) {
                complete = false;
                message = tr("Target search stopped: %1").arg(QString::fromStdString(failure.what()));
            } catch (const std::bad_alloc&) {
                complete = false;
                message = tr("Target search stopped: not enough memory.");
            }
            // A stop or failure ends the whole search, but the codecs already posted keep their
            // results.
            if (!complete) break;
            // Queued, because m_found and the table belong to the window's thread, which may also
            // be waiting in join for this one.
            QMetaObject::invokeMethod(
                this,
                [this, job, name = codec.name, found = std::move(found)]() mutable {
                    if (job != m_job) return;
                    m_found[name] = std::move(found);
                    UpdateTable();
                    emit changed();
                },
                Qt::QueuedConnection);
        }
        done->store(true);
        QMetaObject::invokeMethod(
            this,
            [this, job, complete, message] {
                if (job != m_job) return;
                // Queued calls arrive in the order they were posted, so the finished codecs are in
                // m_found by now. A codec that failed is then in neither list, and the next change
                // of codecs that shows it searches for it again.
                m_searching.clear();
                emit finished(complete, message);
            },
            Qt::QueuedConnection);
    });
    m_runs.push_back(Run{std::move(thread), std::move(done)});
}
