#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/MetricChoice.h"
#include "lab/TargetSearch.h"

class QLineEdit;
class QTableWidget;
class QWidget;

// The targets of the rate-distortion chart: for each curve's codec, the whole quality
// nearest each target (a bpp, or a metric's value), found by TargetSearch as
// `mozaro-cli --sweep --target-bpp=...` finds it, one codec after another on a thread
// of its own. The chart rings what is found; a field takes the targets and a table
// lists the results. A new target list, a new picture or Stop ends the search under
// way before its next point (what it found is dropped); a codec added to the chart is
// searched without searching the others again.
class TargetMarks : public QObject {
    Q_OBJECT
public:
    explicit TargetMarks(QWidget* parent);
    ~TargetMarks() override;

    // "bpp: 0.5, 1", "psnr: 35" or both joined by ';' (a bare list is bpp), read with
    // the command line's parser once the spaces are gone; an empty text is no target.
    // False for anything else, `targets` then as it was.
    static bool ParseText(const QString& text, std::vector<TargetSearch::Target>* targets);
    // A target as the table and the tool tips name it: "bpp 0.5", "psnr 35".
    static QString TargetText(const TargetSearch::Target& target);

    // A new picture (borrowed, as ChartPanel's): what was found goes.
    void SetPicture(const PixelBuffer& picture);
    // The codecs of the curves shown, by the names the curves have ("dct", "webp").
    void SetCodecs(std::vector<std::string> codecs);
    // The metrics every point takes besides what a target needs.
    void SetMetricChoice(const MetricChoice& choice) { m_metrics = choice; }
    // New targets (as the field's text would give them): the search under way stops.
    void SetTargets(std::vector<TargetSearch::Target> targets);
    const std::vector<TargetSearch::Target>& Targets() const { return m_targets; }
    void Stop();
    bool Busy() const;

    // What was found for the shown codecs, in their order, each codec's in the
    // targets' order.
    std::vector<TargetSearch::Found> Found() const;
    // The tool tip of a ring: codec, quality, bpp, the metric shown, the target.
    QString TipOf(const TargetSearch::Found& found, const QString& codecLabel, const QString& metricLine) const;

    QLineEdit* Field() const { return m_field; }
    QTableWidget* Table() const { return m_table; }

    // Called on the search's thread before each point it codes, for tests.
    void SetPointHook(std::function<void()> hook) { m_pointHook = std::move(hook); }

signals:
    // What Found() gives changed.
    void changed();
    // The search of the latest request ended (complete, or stopped with a reason).
    void finished(bool complete, QString message);

private:
    void Start();
    void Abandon();
    void UpdateTable();

    PixelBuffer m_picture{};
    std::vector<std::string> m_codecs;
    std::vector<TargetSearch::Target> m_targets;
    MetricChoice m_metrics;
    // Each codec's results for the targets and picture in force.
    std::map<std::string, std::vector<TargetSearch::Found>> m_found;
    QLineEdit* m_field;
    QTableWidget* m_table;
    std::function<void()> m_pointHook;
    struct Run {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Run> m_runs;
    std::atomic<std::uint64_t> m_job{0};
    std::vector<std::string> m_searching;  // the codecs the wanted search covers
};
