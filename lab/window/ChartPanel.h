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
#include "lab/Sweep.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QScatterSeries;
class QTabWidget;
class QValueAxis;

// The charts of the lab: the rate-distortion chart of both codecs for the picture (a
// sweep run in the background, once per picture, every point coded for real), its
// rate the coded files' bits per pixel or the estimate's, with the shown step marked;
// and the generation chart, PSNR over repeated runs of the live step with its fixed
// point. Both run on a thread of their own and can be cancelled; both export to SVG
// and PNG.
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
        double psnr = 0.0;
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

    // Writes the shown chart as SVG or PNG by the name's suffix, laid out at `size`
    // (its size on screen when not given); fails with the reason.
    Status ExportChart(const QString& path, QSize size = QSize());

    const std::vector<SweepPoint>& SweepPoints() const { return m_points; }
    bool SweepDone() const { return m_sweepDone; }
    QChartView* RateDistortionView() const { return m_rdView; }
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
    void SetBusy(bool busy, const QString& what);
    std::function<bool(std::size_t, std::size_t)> ProgressOf(std::uint64_t job);
    void OnPointClicked(LabStep::Codec codec, const QPointF& point);
    QChartView* ShownChart() const;

    PixelBuffer m_picture{};
    std::optional<Current> m_current;
    bool m_estimateAxis = false;
    QString m_key;
    // Finished sweeps of the last few pictures, by key.
    std::vector<std::pair<QString, std::vector<SweepPoint>>> m_cache;
    std::vector<SweepPoint> m_points;
    bool m_sweepDone = false;
    Generations::Result m_generations;
    std::optional<LabStep> m_generationStep;

    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{true};
    std::atomic<std::uint64_t> m_job{0};

    QTabWidget* m_tabs;
    QChartView* m_rdView;
    QChartView* m_generationView;
    QLineSeries* m_dctLine = nullptr;
    QLineSeries* m_waveletLine = nullptr;
    QScatterSeries* m_marker = nullptr;
    QValueAxis* m_rdX = nullptr;
    QValueAxis* m_rdY = nullptr;
    QLineSeries* m_generationLine = nullptr;
    QScatterSeries* m_fixedMarker = nullptr;
    QValueAxis* m_genX = nullptr;
    QValueAxis* m_genY = nullptr;
    QProgressBar* m_progress;
    QPushButton* m_cancelButton;
    QLabel* m_status;
};
