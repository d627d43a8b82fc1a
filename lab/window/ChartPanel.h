#pragma once

#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/PixelBuffer.h"
#include "core/Status.h"
#include "lab/Generations.h"
#include "lab/LabStep.h"
#include "lab/MetricChoice.h"
#include "lab/Sweep.h"
#include "lab/window/ChartMetric.h"
#include "lab/window/RdChartView.h"
#include "lab/window/RdCurves.h"
#include "lab/window/TargetMarks.h"

class QAbstractAxis;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QScatterSeries;
class QTabWidget;
class QTableWidget;
class QValueAxis;

// The charts of the lab: the rate-distortion chart of both codecs for the picture (a
// sweep run in the background, once per picture, every point coded for real, with the
// metrics View > Metrics asks for), and of any further named curves; its rate the coded
// files' bits per pixel or the estimate's, on a linear or a logarithmic axis; any metric
// the points have on the other axis; the shown step marked; it zooms and pans, names
// the point under the cursor, and gives the BD-rate of every curve against a chosen
// one. And the generation chart, PSNR over repeated runs of the live step with its
// fixed point. Both run on a thread of their own and can be cancelled; both export to
// SVG and PNG at a chosen size, the rate-distortion chart's points to CSV.
class ChartPanel : public QWidget {
    Q_OBJECT
public:
    explicit ChartPanel(QWidget* parent = nullptr);
    ~ChartPanel() override;

    // A new picture (borrowed; it must stay until the next SetPicture or Stop). Drops
    // the charts of the picture before and starts its sweep, unless a sweep of a
    // picture with the same `key` (its file, size and time) is kept from before.
    void SetPicture(const PixelBuffer& picture, const QString& key = QString());
    // Stops and joins the background work.
    void Stop();
    // The shown result's rates and PSNR, marked on the rate-distortion chart at the
    // rate its axis shows (not marked on the coded axis until its coded size is
    // known); none when the result has no step to mark.
    struct Current {
        double estimate = 0.0;
        std::optional<double> coded;
        Metrics metrics;
    };
    void SetCurrent(std::optional<Current> current);
    // Whether the rate axis shows the estimate rather than the coded files' sizes (the
    // default).
    void SetEstimateAxis(bool estimate);
    bool EstimateAxis() const { return m_estimateAxis; }
    // The rate of a sweep point on the axis as it is now; false where it has none.
    bool AxisRate(const SweepPoint& point, double* bpp) const;
    QString RateAxisTitle() const;
    // Runs the generation chart for a step.
    void RunGenerations(const LabStep& step);
    // The metrics the sweep takes beyond PSNR and SSIM (View > Metrics). A sweep done
    // without one of them is run again.
    void SetMetricChoice(const MetricChoice& choice);
    // Further curves (outside codecs, by name), drawn after the lab's own two.
    void SetOtherSeries(std::vector<RdCurves::Series> series);
    // The curves drawn: the sweep's, then the others.
    const std::vector<RdCurves::Series>& Series() const { return m_series; }

    // The metric on the vertical axis; the ones offered are those the points have. The
    // choice is kept (in the settings too) and shown whenever the points have it.
    void SetMetric(ChartMetric::Id metric);
    ChartMetric::Id Metric() const { return m_metric; }
    std::vector<ChartMetric::Id> OfferedMetrics() const;
    // A logarithmic rate axis (points without a positive rate are then left out); kept
    // in the settings.
    void SetLogRate(bool log);
    bool LogRate() const { return m_logRate; }
    // Back to the ranges that show every point.
    void ResetZoom();
    // The targets' search and its results, ringed on the rate-distortion chart.
    TargetMarks* Targets() const { return m_targets; }
    // Where each ring is drawn (chart values) and what it marks.
    const std::vector<std::pair<QPointF, TargetSearch::Found>>& Rings() const { return m_ringsDrawn; }
    // The tool tip for a place in the chart view's viewport: the nearest ring's target
    // or point's codec, quality, rate and metric, or empty when none is near.
    QString HoverText(const QPoint& at) const;

    // The curve the BD-rate table measures against, by its index in Series().
    void SetAnchor(std::size_t series);
    std::size_t Anchor() const { return m_anchor; }
    // The table's numbers: every other curve against the anchor on the shown metric
    // and rate.
    const std::vector<RdCurves::BdRow>& BdRows() const { return m_bdRows; }
    QTableWidget* BdTable() const { return m_bdTable; }

    // The size charts are exported at (1200 x 800 at first); ChooseExportSize asks for
    // it in a small dialog, false when cancelled.
    QSize ExportSize() const { return m_exportSize; }
    void SetExportSize(QSize size);
    bool ChooseExportSize(QWidget* parent);
    // Writes the shown chart as SVG or PNG by the name's suffix, laid out at `size`
    // (ExportSize() when not given); fails with the reason.
    Status ExportChart(const QString& path, QSize size = QSize());
    // The rate-distortion chart's points as mozaro-cli --sweep --csv writes them.
    std::string PointsCsv() const { return RdCurves::Csv(m_series); }
    Status ExportCsv(const QString& path);

    const std::vector<SweepPoint>& SweepPoints() const { return m_points; }
    bool SweepDone() const { return m_sweepDone; }
    RdChartView* RateDistortionView() const { return m_rdView; }
    QChartView* GenerationView() const { return m_generationView; }
    const Generations::Result& GenerationResult() const { return m_generations; }
    bool Busy() const { return m_thread.joinable() && !m_finished; }
    // How many times a generation run repeats its step.
    static constexpr int kGenerations = 50;
    // Qualities of the sweep, for each codec.
    static std::vector<std::int32_t> SweepQualities();

signals:
    // A point of the rate-distortion chart was clicked.
    void stepChosen(LabStep step);
    // A point of a further curve (a reference codec's) was clicked: its codec's name
    // and quality.
    void referenceChosen(QString codec, int quality);
    void sweepFinished();
    void generationsFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildCharts();
    // The charts' titles, broken into lines to fit their views' width.
    void Retitle();
    // A chart's title as it reads in one line.
    QString TitleOf(const QChartView* view) const;
    // The generations on the x axis, whole numbers as many as the width has room for.
    void FitGenerationAxis();
    void StartSweep();
    void ShowSweep();
    void ShowGenerations();
    void UpdateMarker();
    void UpdateRings();
    void SetBusy(bool busy, const QString& what);
    std::function<bool(std::size_t, std::size_t)> ProgressOf(std::uint64_t job);
    void OnPointClicked(std::size_t series, const QPointF& point);
    QChartView* ShownChart() const;
    QWidget* BuildRateDistortionPage();
    void MakeRateAxis();
    void FitRateDistortion();
    void UpdateMetricBox();
    void UpdateAnchorBox();
    void UpdateBdTable();
    QString SeriesLabel(std::size_t series) const;

    PixelBuffer m_picture{};
    std::optional<Current> m_current;
    bool m_estimateAxis = false;
    bool m_logRate = false;
    ChartMetric::Id m_metric = ChartMetric::Id::Psnr;
    ChartMetric::Id m_wantedMetric = ChartMetric::Id::Psnr;  // the user's choice
    MetricChoice m_metricChoice;
    QString m_key;
    // Finished sweeps of the last few pictures, by key.
    std::vector<std::pair<QString, std::vector<SweepPoint>>> m_cache;
    std::vector<SweepPoint> m_points;
    bool m_sweepDone = false;
    std::vector<RdCurves::Series> m_other;
    std::vector<RdCurves::Series> m_series;
    // What each line draws: its place in the chart and the point's index in its series.
    std::vector<std::vector<std::pair<QPointF, std::size_t>>> m_drawn;
    std::size_t m_anchor = 0;
    std::vector<RdCurves::BdRow> m_bdRows;
    QSize m_exportSize{1200, 800};
    Generations::Result m_generations;
    std::optional<LabStep> m_generationStep;

    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{true};
    bool m_sweeping = false;  // the background work is the sweep
    MetricChoice m_sweepMetrics;  // what the sweep under way takes
    std::atomic<std::uint64_t> m_job{0};

    QTabWidget* m_tabs;
    RdChartView* m_rdView;
    QChartView* m_generationView;
    QComboBox* m_metricBox = nullptr;
    QCheckBox* m_logBox = nullptr;
    QComboBox* m_anchorBox = nullptr;
    QTableWidget* m_bdTable = nullptr;
    std::vector<QLineSeries*> m_lines;
    QScatterSeries* m_marker = nullptr;
    TargetMarks* m_targets = nullptr;
    QScatterSeries* m_rings = nullptr;
    std::vector<std::pair<QPointF, TargetSearch::Found>> m_ringsDrawn;
    QAbstractAxis* m_rdX = nullptr;
    QValueAxis* m_rdY = nullptr;
    QLineSeries* m_generationLine = nullptr;
    QScatterSeries* m_fixedMarker = nullptr;
    QValueAxis* m_genX = nullptr;
    QValueAxis* m_genY = nullptr;
    QProgressBar* m_progress;
    QPushButton* m_cancelButton;
    QLabel* m_status;
};
