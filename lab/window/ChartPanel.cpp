#include "lab/window/ChartPanel.h"

#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "core/CodecExecution.h"
#include "core/OutputFile.h"

namespace {

// Axis texts a point smaller than the window's: a chart in a small dock otherwise
// elides its labels to dots.
void StyleAxis(QAbstractAxis* axis, const QString& title) {
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1.0));
    axis->setLabelsFont(font);
    font.setBold(true);
    axis->setTitleFont(font);
    axis->setTitleText(title);
}

QValueAxis* NewAxis(const QString& title) {
    auto* axis = new QValueAxis;
    StyleAxis(axis, title);
    axis->setLabelFormat(QStringLiteral("%.4g"));
    return axis;
}

QChart* NewChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    return chart;
}

// Axis ranges with a little room around the points, never empty.
void FitAxis(QValueAxis* axis, double low, double high) {
    // The negated test catches NaN as well as the reversed infinities of a chart without points;
    // both get the range 0 to 1.
    if (!(low <= high)) {
        low = 0;
        high = 1;
    }
    // Five per cent of the span on each side: 30 to 40 gives 29.5 to 40.5. A single value has no
    // span and gets 1 either way, so 35 gives 34 to 36.
    const double pad = high > low ? (high - low) * 0.05 : 1.0;
    // Rates and generations start at 0 or 1: the axis does not run below zero for them.
    axis->setRange(low >= 0 && low - pad < 0 ? 0.0 : low - pad, high + pad);
    axis->applyNiceNumbers();
}

// Whether a measurement that took `asked` has every metric `choice` asks for.
bool Covers(const MetricChoice& asked, const MetricChoice& choice) {
    return (asked.msssim || !choice.msssim) && (asked.ssimulacra2 || !choice.ssimulacra2) &&
           (asked.butteraugli || !choice.butteraugli);
}

bool Covers(const std::vector<SweepPoint>& points, const MetricChoice& choice) {
    return !points.empty() && Covers(points.front().metrics.asked, choice);
}

// A metric's value as the hover text and the BD table give it.
QString MetricText(ChartMetric::Id metric, double value, bool difference) {
    using Id = ChartMetric::Id;
    const char* format = "%.4f";
    if (metric == Id::SsimY || metric == Id::SsimRgb || metric == Id::MsSsimY) format = "%.6f";
    QString text = QString::asprintf(format, value);
    if (difference && value >= 0) text.prepend(QLatin1Char('+'));
    if (metric == Id::Psnr || metric == Id::PsnrY) text += QStringLiteral(" dB");
    return text;
}

// Whole numbers from `low` to `high` on the axis, ticks at a round step that leaves at
// most `gaps` gaps, so that no two labels read the same; a range shorter than one
// generation is widened.
void IntegerAxis(QValueAxis* axis, int low, int high, int gaps) {
    high = std::max(high, low + 1);
    int step = 1;
    for (int k = 0; (high - low) / step > gaps; ++k) step = (k % 3 == 1 ? step * 5 / 2 : step * 2);  // 1 2 5 10 20 50..
    axis->setRange(low, high);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(low);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%d"));
}

// `text` broken into lines no wider than `width` in `font` (between words, or between
// characters in a word too long for a line, as in Chinese), as the chart's title
// takes them: lines joined by <br>, each escaped.
QString WrappedTitle(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    QStringList lines;
    QString line;
    auto fits = [&](const QString& s) { return metrics.horizontalAdvance(s) <= width; };
    auto add = [&](const QString& piece, const QString& gap) {
        if (line.isEmpty() || fits(line + gap + piece)) {
            line += (line.isEmpty() ? QString() : gap) + piece;
        } else {
            lines << line;
            line = piece;
        }
    };
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (fits(word)) {
            add(word, QStringLiteral(" "));
            continue;
        }
        add(QString(), QStringLiteral(" "));  // the long word starts after a space
        for (const QChar c : word) add(QString(c), QString());
    }
    if (!line.isEmpty()) lines << line;
    for (QString& l : lines) l = l.trimmed().toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

// The width a chart `width` wide has for its title: less its margins and its
// background's rounded edge.
int TitleRoom(const QChart& chart, int width) {
    return std::max(80, width - chart.margins().left() - chart.margins().right() - 24);
}

}  // namespace

ChartPanel::ChartPanel(QWidget* parent)
    : QWidget(parent), m_tabs(new QTabWidget(this)), m_rdView(new RdChartView(this)),
      m_generationView(new QChartView(this)), m_progress(new QProgressBar(this)),
      m_cancelButton(new QPushButton(tr("Cancel"), this)), m_status(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_targets = new TargetMarks(this);
    connect(m_targets, &TargetMarks::changed, this, &ChartPanel::UpdateRings);
    m_generationView->setRenderHint(QPainter::Antialiasing);
    m_rdView->setMinimumSize(200, 140);
    // The generation chart's title is broken into lines to fit as its view changes size.
    m_generationView->installEventFilter(this);
    m_tabs->addTab(BuildRateDistortionPage(), tr("Rate-distortion"));
    m_tabs->addTab(m_generationView, tr("Generations"));
    layout->addWidget(m_tabs, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_status, 1);
    row->addWidget(m_progress);
    row->addWidget(m_cancelButton);
    layout->addLayout(row);
    m_progress->setRange(0, 1000);
    m_progress->setMaximumWidth(140);
    m_progress->setTextVisible(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_cancel.store(true); });
    SetBusy(false, QString());
    m_tabs->tabBar()->setAccessibleName(tr("Charts"));
    m_rdView->setAccessibleName(tr("Rate-distortion chart"));
    // A point clicked sets the window's codec and quality: from the keyboard those
    // controls choose it, and the chart's marker follows them.
    m_rdView->setAccessibleDescription(
        tr("Each codec's metric against its rate, the shown result marked; + and - zoom, the arrows pan. A point "
           "clicked chooses its codec and quality, which the Controls choose from the keyboard."));
    m_generationView->setAccessibleName(tr("Generation chart"));
    m_generationView->setAccessibleDescription(
        tr("The metric of the live step run again and again on its own result, generation by generation"));
    m_cancelButton->setAccessibleName(tr("Cancel the sweep"));
    BuildCharts();
    // The metric and the kind of rate axis chosen last time.
    const QSettings settings;
    const QString metric = settings.value(QStringLiteral("charts/metric")).toString();
    for (ChartMetric::Id id : ChartMetric::All())
        if (metric == QLatin1String(ChartMetric::Column(id))) m_wantedMetric = id;
    ShowSweep();
    SetLogRate(settings.value(QStringLiteral("charts/logRate"), false).toBool());
    ShowGenerations();
}

// The worker uses this object, so it must be joined before the members go away; destroying a
// std::thread that is still joinable would end the process.
ChartPanel::~ChartPanel() { Stop(); }

std::vector<std::int32_t> ChartPanel::SweepQualities() {
    // Twenty points per codec: enough for the curve's shape, quick on large pictures.
    std::vector<std::int32_t> q;
    for (int v = 5; v <= 100; v += 5) q.push_back(v);
    return q;
}

void ChartPanel::Stop() {
    m_targets->Stop();
    m_cancel.store(true);
    if (m_thread.joinable()) m_thread.join();
    m_finished.store(true);
    m_sweeping = false;
}

void ChartPanel::SetBusy(bool busy, const QString& what) {
    m_progress->setVisible(busy);
    m_cancelButton->setVisible(busy);
    if (busy) m_progress->setValue(0);
    m_status->setText(what);
}

void ChartPanel::SetPicture(const PixelBuffer& picture, const QString& key) {
    Stop();
    m_picture = picture;
    m_key = key;
    m_points.clear();
    m_sweepDone = false;
    m_generations = Generations::Result{};
    m_generationStep.reset();
    for (const auto& [cachedKey, points] : m_cache) {
        if (!key.isEmpty() && cachedKey == key && Covers(points, m_metricChoice)) {
            m_points = points;
            m_sweepDone = true;
        }
    }
    ShowSweep();
    ShowGenerations();
    m_targets->SetPicture(picture);
    if (picture.base != nullptr && !m_sweepDone) StartSweep();
}

void ChartPanel::StartSweep() {
    Stop();
    m_cancel.store(false);
    m_finished.store(false);
    const std::uint64_t job = ++m_job;
    m_sweeping = true;
    m_sweepMetrics = m_metricChoice;
    SetBusy(true, tr("Sweeping both codecs..."));
    const PixelBuffer picture = m_picture;
    const MetricChoice metrics = m_metricChoice;
    m_thread = std::thread([this, job, picture, metrics] {
        std::vector<SweepPoint> points;
        bool complete = false;
        try {
            Sweep::Options options;
            options.qualities = SweepQualities();
            // Every point's files coded for real, for the rate axis; the estimate comes too.
            options.coded = true;
            // Half the threads, so the live result stays quick while the sweep runs.
            options.threads = std::max(1, CodecExecution::ThreadsFromEnvironment() / 2);
            options.metrics = metrics;
            complete = Sweep::Run(picture, options, &points, ProgressOf(job));
        } catch (const std::bad_alloc&) {
            complete = false;
        }
        m_finished.store(true);
        QMetaObject::invokeMethod(
            this,
            [this, job, points = std::move(points), complete]() mutable {
                if (job != m_job) return;
                m_sweeping = false;
                m_points = std::move(points);
                m_sweepDone = complete;
                if (complete && !m_key.isEmpty()) {
                    // A few pictures' sweeps are kept (each is 40 small points).
                    constexpr std::size_t kKept = 8;
                    std::erase_if(m_cache, [this](const auto& entry) { return entry.first == m_key; });
                    if (m_cache.size() == kKept) m_cache.erase(m_cache.begin());
                    m_cache.emplace_back(m_key, m_points);
                }
                SetBusy(false, complete ? QString() : tr("Sweep stopped."));
                ShowSweep();
                emit sweepFinished();
            },
            Qt::QueuedConnection);
    });
}

// What a background run of job `job` calls after each point: the bar moves on the
// window's thread (only while that job is the current one), and the run goes on unless
// it was cancelled.
std::function<bool(std::size_t, std::size_t)> ChartPanel::ProgressOf(std::uint64_t job) {
    return [this, job](std::size_t done, std::size_t total) {
        // The bar counts to 1000, so 10 of 40 points put it at 250. A total of 0 counts as no
        // progress instead of dividing by zero.
        const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
        QMetaObject::invokeMethod(
            this,
            [this, job, fraction] {
                if (job == m_job) m_progress->setValue(static_cast<int>(fraction * 1000));
            },
            Qt::QueuedConnection);
        return !m_cancel.load();
    };
}

void ChartPanel::RunGenerations(const LabStep& step) {
    if (m_picture.base == nullptr) return;
    Stop();
    m_cancel.store(false);
    m_finished.store(false);
    const std::uint64_t job = ++m_job;
    SetBusy(true, tr("Running %1 fifty times...").arg(QString::fromStdString(step.Text())));
    m_tabs->setCurrentWidget(m_generationView);
    const PixelBuffer picture = m_picture;
    m_thread = std::thread([this, job, picture, step] {
        Generations::Result result;
        try {
            result = Generations::Run(picture, step, kGenerations, ProgressOf(job));
        } catch (const std::bad_alloc&) {
            result.stopped = true;
        }
        m_finished.store(true);
        QMetaObject::invokeMethod(
            this,
            [this, job, result = std::move(result), step]() mutable {
                if (job != m_job) return;
                m_generations = std::move(result);
                m_generationStep = step;
                SetBusy(false, m_generations.stopped ? tr("Generations stopped.") : QString());
                ShowGenerations();
                emit generationsFinished();
                // The sweep may have been stopped to make room: finish it now.
                if (!m_sweepDone) StartSweep();
            },
            Qt::QueuedConnection);
    });
}

QWidget* ChartPanel::BuildRateDistortionPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    auto* controls = new QHBoxLayout;
    auto* metricLabel = new QLabel(tr("&Metric:"), page);
    m_metricBox = new QComboBox(page);
    m_metricBox->setToolTip(tr("The metric on the vertical axis (View > Metrics adds more to the sweep)"));
    metricLabel->setBuddy(m_metricBox);
    m_logBox = new QCheckBox(tr("&Log rate"), page);
    m_logBox->setToolTip(tr("A logarithmic rate axis"));
    auto* reset = new QPushButton(tr("&Reset Zoom"), page);
    reset->setToolTip(tr("Show every point again (the wheel zooms, dragging pans)"));
    m_metricBox->setAccessibleName(tr("Metric"));
    m_logBox->setAccessibleName(tr("Log rate"));
    reset->setAccessibleName(tr("Reset zoom"));
    controls->addWidget(metricLabel);
    controls->addWidget(m_metricBox, 1);
    controls->addWidget(m_logBox);
    controls->addWidget(reset);
    layout->addLayout(controls);

    // The BD-rate table under the chart; the splitter gives the room between them.
    auto* bd = new QWidget(page);
    auto* bdLayout = new QVBoxLayout(bd);
    bdLayout->setContentsMargins(0, 0, 0, 0);
    bdLayout->setSpacing(2);
    auto* anchorRow = new QHBoxLayout;
    auto* anchorLabel = new QLabel(tr("&BD-rate against:"), bd);
    m_anchorBox = new QComboBox(bd);
    m_anchorBox->setToolTip(tr("The curve the others are measured against (PCHIP, as mozaro-cli --bdrate)"));
    anchorLabel->setBuddy(m_anchorBox);
    anchorRow->addWidget(anchorLabel);
    anchorRow->addWidget(m_anchorBox, 1);
    // The targets beside it, where the row has room, their results under the table.
    auto* targetsLabel = new QLabel(tr("&Targets:"), bd);
    targetsLabel->setBuddy(m_targets->Field());
    anchorRow->addWidget(targetsLabel);
    anchorRow->addWidget(m_targets->Field(), 1);
    bdLayout->addLayout(anchorRow);
    m_bdTable = new QTableWidget(0, 3, bd);
    m_bdTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_bdTable->verticalHeader()->hide();
    m_anchorBox->setAccessibleName(tr("BD-rate against"));
    m_bdTable->setAccessibleName(tr("BD-rate table"));
    m_bdTable->horizontalHeader()->setStretchLastSection(true);
    m_bdTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    bdLayout->addWidget(m_bdTable, 1);
    bdLayout->addWidget(m_targets->Table());

    auto* splitter = new QSplitter(Qt::Vertical, page);
    splitter->addWidget(m_rdView);
    splitter->addWidget(bd);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    connect(m_metricBox, &QComboBox::activated, this, [this](int index) {
        SetMetric(static_cast<ChartMetric::Id>(m_metricBox->itemData(index).toInt()));
    });
    connect(m_logBox, &QCheckBox::toggled, this, &ChartPanel::SetLogRate);
    connect(reset, &QPushButton::clicked, this, &ChartPanel::ResetZoom);
    connect(m_anchorBox, &QComboBox::activated, this,
            [this](int index) { SetAnchor(static_cast<std::size_t>(std::max(0, index))); });
    m_rdView->hoverText = [this](const QPoint& at) { return HoverText(at); };
    return page;
}

void ChartPanel::BuildCharts() {
    // The rate-distortion chart: its axes and marker are made once, a line for each
    // curve as curves come; new points replace the lines' contents.
    // Untitled on screen, where the tab names it; titled in exported files.
    QChart* rd = NewChart(QString());
    m_marker = new QScatterSeries(rd);
    m_marker->setName(tr("Shown result"));
    m_marker->setMarkerSize(12);
    m_marker->setColor(QColor(220, 30, 30));
    rd->addSeries(m_marker);
    // The targets found: rings, open so that the point inside shows.
    m_rings = new QScatterSeries(rd);
    m_rings->setName(tr("Targets"));
    m_rings->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_rings->setMarkerSize(16);
    m_rings->setBrush(Qt::NoBrush);
    m_rings->setPen(QPen(QColor(20, 20, 20), 2));
    rd->addSeries(m_rings);
    m_rdY = NewAxis(ChartMetric::AxisTitle(m_metric));
    rd->addAxis(m_rdY, Qt::AlignLeft);
    m_marker->attachAxis(m_rdY);
    m_rings->attachAxis(m_rdY);
    // setChart gives up the view's own first chart without deleting it.
    QChart* placeholder = m_rdView->chart();
    m_rdView->setChart(rd);
    delete placeholder;
    MakeRateAxis();

    QChart* gen = NewChart(QString());
    m_generationLine = new QLineSeries(gen);
    m_generationLine->setName(tr("PSNR"));
    m_generationLine->setPointsVisible(true);
    m_fixedMarker = new QScatterSeries(gen);
    m_fixedMarker->setMarkerSize(12);
    m_fixedMarker->setColor(QColor(220, 30, 30));
    gen->addSeries(m_generationLine);
    gen->addSeries(m_fixedMarker);
    m_genX = NewAxis(tr("Generation"));
    m_genY = NewAxis(tr("PSNR (dB)"));
    gen->addAxis(m_genX, Qt::AlignBottom);
    gen->addAxis(m_genY, Qt::AlignLeft);
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{m_generationLine, m_fixedMarker}) {
        s->attachAxis(m_genX);
        s->attachAxis(m_genY);
    }
    placeholder = m_generationView->chart();
    m_generationView->setChart(gen);
    delete placeholder;
}

// The rate axis, linear or logarithmic, made anew when that changes (a chart's axis
// cannot change its kind) and attached to every line and the marker.
void ChartPanel::MakeRateAxis() {
    QChart* rd = m_rdView->chart();
    rd->zoomReset();
    if (m_rdX != nullptr) {
        rd->removeAxis(m_rdX);
        delete m_rdX;
    }
    if (m_logRate) {
        auto* axis = new QLogValueAxis;
        // Base 2: rates span a few doublings, where powers of ten would leave one tick.
        axis->setBase(2.0);
        axis->setLabelFormat(QStringLiteral("%.3g"));
        axis->setMinorTickCount(1);
        StyleAxis(axis, RateAxisTitle());
        m_rdX = axis;
    } else {
        m_rdX = NewAxis(RateAxisTitle());
    }
    rd->addAxis(m_rdX, Qt::AlignBottom);
    m_marker->attachAxis(m_rdX);
    m_rings->attachAxis(m_rdX);
    for (QLineSeries* line : m_lines) line->attachAxis(m_rdX);
}

QString ChartPanel::SeriesLabel(std::size_t series) const {
    const std::string& codec = m_series[series].codec;
    if (codec == "dct") return tr("DCT");
    if (codec == "wavelet") return tr("Wavelet");
    return QString::fromStdString(codec);
}

void ChartPanel::ShowSweep() {
    m_series = RdCurves::FromSweep(m_points);
    m_series.insert(m_series.end(), m_other.begin(), m_other.end());
    QChart* rd = m_rdView->chart();
    // A line for each curve, kept while the curves are as many (so are their colours).
    while (m_lines.size() > m_series.size()) {
        QLineSeries* line = m_lines.back();
        m_lines.pop_back();
        rd->removeSeries(line);
        delete line;
    }
    while (m_lines.size() < m_series.size()) {
        const std::size_t index = m_lines.size();
        auto* line = new QLineSeries(rd);
        line->setPointsVisible(true);
        rd->addSeries(line);
        line->attachAxis(m_rdX);
        line->attachAxis(m_rdY);
        connect(line, &QLineSeries::clicked, this, [this, index](const QPointF& p) { OnPointClicked(index, p); });
        m_lines.push_back(line);
    }
    // The rings and the marker stay in front of the lines.
    if (!m_lines.empty() && rd->series().last() != m_marker) {
        for (QScatterSeries* front : {m_rings, m_marker}) {
            rd->removeSeries(front);
            rd->addSeries(front);
            front->attachAxis(m_rdX);
            front->attachAxis(m_rdY);
        }
    }
    for (std::size_t i = 0; i < m_series.size(); ++i) m_lines[i]->setName(SeriesLabel(i));
    std::vector<std::string> codecs;
    for (const RdCurves::Series& series : m_series) codecs.push_back(series.codec);
    m_targets->SetCodecs(std::move(codecs));
    UpdateMetricBox();
    UpdateAnchorBox();
    FitRateDistortion();
}

// The lines' points for the metric and rate axis as they are now, the ranges that show
// them all, the marker and the BD-rate table.
void ChartPanel::FitRateDistortion() {
    double xLow = std::numeric_limits<double>::infinity(), xHigh = -xLow, yLow = xLow, yHigh = -xLow;
    m_drawn.assign(m_series.size(), {});
    for (std::size_t s = 0; s < m_series.size(); ++s) {
        QList<QPointF> line;
        const RdCurves::Series& series = m_series[s];
        for (std::size_t i = 0; i < series.points.size(); ++i) {
            const RdCurves::Point& p = series.points[i];
            const std::optional<double> rate = RdCurves::AxisRate(p, m_estimateAxis);
            const std::optional<double> value = ChartMetric::Value(m_metric, p.metrics);
            if (!rate || !value || !std::isfinite(*rate) || !std::isfinite(*value)) continue;
            if (m_logRate && !(*rate > 0)) continue;
            line.append(QPointF(*rate, *value));
            m_drawn[s].emplace_back(QPointF(*rate, *value), i);
            xLow = std::min(xLow, *rate);
            xHigh = std::max(xHigh, *rate);
            yLow = std::min(yLow, *value);
            yHigh = std::max(yHigh, *value);
        }
        m_lines[s]->replace(line);
    }
    m_rdView->chart()->zoomReset();
    if (auto* log = qobject_cast<QLogValueAxis*>(m_rdX)) {
        if (!(xLow <= xHigh)) {
            xLow = 0.25;
            xHigh = 4;
        }
        // A little room around the points: an eighth of a doubling at each end.
        log->setRange(xLow / 1.09, xHigh * 1.09);
    } else {
        FitAxis(static_cast<QValueAxis*>(m_rdX), std::min(0.0, xLow), xHigh);
    }
    FitAxis(m_rdY, yLow, yHigh);
    UpdateMarker();
    UpdateRings();
    UpdateBdTable();
}

bool ChartPanel::AxisRate(const SweepPoint& point, double* bpp) const {
    if (!point.rate.available) return false;
    if (m_estimateAxis) {
        *bpp = point.rate.bpp;
        return true;
    }
    if (!point.rate.coded.available) return false;
    *bpp = point.rate.coded.bpp;
    return true;
}

QString ChartPanel::RateAxisTitle() const {
    return m_estimateAxis ? tr("Rate estimate (bpp)") : tr("Coded file (bpp)");
}

void ChartPanel::SetEstimateAxis(bool estimate) {
    if (estimate == m_estimateAxis) return;
    m_estimateAxis = estimate;
    m_rdX->setTitleText(RateAxisTitle());
    FitRateDistortion();
}

void ChartPanel::SetLogRate(bool log) {
    if (log != m_logBox->isChecked()) m_logBox->setChecked(log);  // comes back here
    if (log == m_logRate) return;
    m_logRate = log;
    QSettings().setValue(QStringLiteral("charts/logRate"), log);
    MakeRateAxis();
    FitRateDistortion();
}

void ChartPanel::ResetZoom() { FitRateDistortion(); }

void ChartPanel::SetMetric(ChartMetric::Id metric) {
    m_wantedMetric = metric;
    QSettings().setValue(QStringLiteral("charts/metric"), QString::fromLatin1(ChartMetric::Column(metric)));
    const ChartMetric::Id before = m_metric;
    UpdateMetricBox();
    if (m_metric != before) FitRateDistortion();
}

std::vector<ChartMetric::Id> ChartPanel::OfferedMetrics() const {
    // The metrics the points have; before there are any, those the sweep will take.
    const MetricChoice asked = m_series.empty() ? m_metricChoice : RdCurves::Asked(m_series);
    std::vector<ChartMetric::Id> offered;
    for (ChartMetric::Id id : ChartMetric::All())
        if (ChartMetric::Taken(id, asked)) offered.push_back(id);
    return offered;
}

// The metrics offered, and on the axis the one chosen last where the points have it
// (PSNR where they do not: it comes back when they do).
void ChartPanel::UpdateMetricBox() {
    const std::vector<ChartMetric::Id> offered = OfferedMetrics();
    m_metricBox->clear();
    for (ChartMetric::Id id : offered) m_metricBox->addItem(ChartMetric::Name(id), static_cast<int>(id));
    const bool has = std::find(offered.begin(), offered.end(), m_wantedMetric) != offered.end();
    m_metric = has ? m_wantedMetric : ChartMetric::Id::Psnr;
    m_rdY->setTitleText(ChartMetric::AxisTitle(m_metric));
    m_metricBox->setCurrentIndex(m_metricBox->findData(static_cast<int>(m_metric)));
}

void ChartPanel::UpdateAnchorBox() {
    // The anchor is kept by its codec's name while the curves change.
    const std::string anchor = m_anchor < static_cast<std::size_t>(m_anchorBox->count())
                                   ? m_anchorBox->itemData(static_cast<int>(m_anchor)).toString().toStdString()
                                   : std::string();
    m_anchorBox->clear();
    m_anchor = 0;
    for (std::size_t i = 0; i < m_series.size(); ++i) {
        m_anchorBox->addItem(SeriesLabel(i), QString::fromStdString(m_series[i].codec));
        if (m_series[i].codec == anchor) m_anchor = i;
    }
    m_anchorBox->setCurrentIndex(m_series.empty() ? -1 : static_cast<int>(m_anchor));
}

void ChartPanel::SetAnchor(std::size_t series) {
    if (series >= m_series.size()) return;
    m_anchor = series;
    m_anchorBox->setCurrentIndex(static_cast<int>(series));
    UpdateBdTable();
}

void ChartPanel::UpdateBdTable() {
    m_bdRows = RdCurves::BdRates(m_series, m_anchor, m_metric, m_estimateAxis);
    m_bdTable->setHorizontalHeaderLabels(
        {tr("Codec"), tr("BD-rate"), tr("BD-%1").arg(ChartMetric::Name(m_metric))});
    m_bdTable->setRowCount(static_cast<int>(m_bdRows.size()));
    // As high as its rows (one at least), so that the chart has the rest.
    const int rows = std::max<int>(1, static_cast<int>(m_bdRows.size()));
    m_bdTable->setFixedHeight(m_bdTable->horizontalHeader()->sizeHint().height() +
                              rows * m_bdTable->verticalHeader()->defaultSectionSize() + 2 * m_bdTable->frameWidth());
    for (std::size_t r = 0; r < m_bdRows.size(); ++r) {
        const RdCurves::BdRow& row = m_bdRows[r];
        const int at = static_cast<int>(r);
        m_bdTable->setItem(at, 0, new QTableWidgetItem(SeriesLabel(row.series)));
        if (!row.result.status.Ok()) {
            auto* item = new QTableWidgetItem(tr("n/a"));
            item->setToolTip(QString::fromStdString(row.result.status.Message()));
            m_bdTable->setItem(at, 1, item);
            m_bdTable->setItem(at, 2, new QTableWidgetItem(tr("n/a")));
            continue;
        }
        // As mozaro-cli --bdrate prints it.
        m_bdTable->setItem(at, 1, new QTableWidgetItem(QString::asprintf("%+.3f %%", row.result.bdRatePercent)));
        auto* metric = new QTableWidgetItem(row.result.bdMetric ? MetricText(m_metric, *row.result.bdMetric, true)
                                                                : tr("n/a"));
        if (!row.result.bdMetric) metric->setToolTip(tr("The rate ranges do not overlap"));
        m_bdTable->setItem(at, 2, metric);
    }
}

void ChartPanel::SetMetricChoice(const MetricChoice& choice) {
    m_metricChoice = choice;
    m_targets->SetMetricChoice(choice);
    if (m_picture.base == nullptr || (m_sweepDone && Covers(m_points, choice)) ||
        (m_sweeping && Covers(m_sweepMetrics, choice)))
        return;
    // A sweep, done or under way, without a metric now asked for runs again (the points
    // before stay shown until then); one with more than is asked is kept. A generation
    // run goes on, and the sweep follows it.
    m_sweepDone = false;
    if (m_sweeping || !Busy()) StartSweep();
}

void ChartPanel::SetOtherSeries(std::vector<RdCurves::Series> series) {
    m_other = std::move(series);
    ShowSweep();
}

QString ChartPanel::HoverText(const QPoint& at) const {
    QChart* chart = m_rdView->chart();
    const QPointF cursor = chart->mapFromScene(m_rdView->mapToScene(at));
    // A ring under the cursor names its target first: its point is one of a curve's.
    double nearest = 10.0;
    const TargetSearch::Found* ring = nullptr;
    for (const auto& [value, found] : m_ringsDrawn) {
        const QPointF q = chart->mapToPosition(value, m_rings);
        const double d = std::hypot(q.x() - cursor.x(), q.y() - cursor.y());
        if (d <= nearest) {
            nearest = d;
            ring = &found;
        }
    }
    if (ring != nullptr) {
        const std::string codec = ring->point.CodecName();
        const QString label = codec == "dct"       ? tr("DCT")
                              : codec == "wavelet" ? tr("Wavelet")
                                                   : QString::fromStdString(codec);
        const std::optional<double> value = ChartMetric::Value(m_metric, ring->point.metrics);
        return m_targets->TipOf(*ring, label,
                                QStringLiteral("%1: %2").arg(ChartMetric::Name(m_metric),
                                                             value ? MetricText(m_metric, *value, false) : tr("n/a")));
    }
    // The nearest drawn point on screen, within a marker's reach.
    double best = 12.0;
    std::optional<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t s = 0; s < m_drawn.size() && s < m_lines.size(); ++s) {
        for (const auto& [value, index] : m_drawn[s]) {
            const QPointF q = chart->mapToPosition(value, m_lines[s]);
            const double d = std::hypot(q.x() - cursor.x(), q.y() - cursor.y());
            if (d <= best) {
                best = d;
                found = std::make_pair(s, index);
            }
        }
    }
    if (!found) return QString();
    const RdCurves::Point& p = m_series[found->first].points[found->second];
    return tr("%1 at quality %2\nRate: %3 bpp\n%4: %5")
        .arg(SeriesLabel(found->first))
        .arg(p.quality)
        .arg(QString::number(RdCurves::AxisRate(p, m_estimateAxis).value_or(0.0), 'f', 4))
        .arg(ChartMetric::Name(m_metric))
        .arg(MetricText(m_metric, ChartMetric::Value(m_metric, p.metrics).value_or(0.0), false));
}

void ChartPanel::SetCurrent(std::optional<Current> current) {
    m_current = current;
    UpdateMarker();
}

void ChartPanel::UpdateMarker() {
    if (m_marker == nullptr) return;
    m_marker->clear();
    if (!m_current) return;
    const std::optional<double> x = m_estimateAxis ? std::optional<double>(m_current->estimate) : m_current->coded;
    const std::optional<double> y = ChartMetric::Value(m_metric, m_current->metrics);
    if (x && y && std::isfinite(*x) && std::isfinite(*y) && (!m_logRate || *x > 0)) m_marker->append(QPointF(*x, *y));
}

void ChartPanel::UpdateRings() {
    if (m_rings == nullptr) return;
    QList<QPointF> rings;
    m_ringsDrawn.clear();
    for (TargetSearch::Found& found : m_targets->Found()) {
        // Placed as the curve places the same point.
        const RdCurves::Point p{found.point.step.quality, found.point.rate, found.point.metrics, std::nullopt};
        const std::optional<double> x = RdCurves::AxisRate(p, m_estimateAxis);
        const std::optional<double> y = ChartMetric::Value(m_metric, p.metrics);
        if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y) || (m_logRate && !(*x > 0))) continue;
        rings.append(QPointF(*x, *y));
        m_ringsDrawn.emplace_back(QPointF(*x, *y), std::move(found));
    }
    m_rings->replace(rings);
    // In the legend only while there is a ring.
    for (QLegendMarker* marker : m_rdView->chart()->legend()->markers(m_rings)) marker->setVisible(!rings.isEmpty());
}

void ChartPanel::OnPointClicked(std::size_t series, const QPointF& point) {
    // The end of a drag that panned the chart chooses nothing.
    if (m_rdView->Dragging() || series >= m_drawn.size()) return;
    // The nearest point of that line, measured on screen.
    QChart* chart = m_rdView->chart();
    const QPointF at = chart->mapToPosition(point, m_lines[series]);
    const RdCurves::Point* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& [value, index] : m_drawn[series]) {
        const QPointF q = chart->mapToPosition(value, m_lines[series]);
        const double d = std::hypot(q.x() - at.x(), q.y() - at.y());
        if (d < bestDistance) {
            bestDistance = d;
            best = &m_series[series].points[index];
        }
    }
    if (best != nullptr && best->step) emit stepChosen(*best->step);
    else if (best != nullptr) emit referenceChosen(QString::fromStdString(m_series[series].codec), best->quality);
}

void ChartPanel::ShowGenerations() {
    m_fixedMarker->setName(m_generations.fixedPoint ? tr("Fixed point (generation %1)").arg(*m_generations.fixedPoint)
                                                    : tr("No fixed point"));
    QList<QPointF> line;
    QList<QPointF> fixed;
    double yLow = std::numeric_limits<double>::infinity(), yHigh = -yLow;
    for (const GenerationPoint& p : m_generations.points) {
        if (!std::isfinite(p.metrics.psnr)) continue;
        line.append(QPointF(p.generation, p.metrics.psnr));
        yLow = std::min(yLow, p.metrics.psnr);
        yHigh = std::max(yHigh, p.metrics.psnr);
        if (m_generations.fixedPoint && p.generation == *m_generations.fixedPoint)
            fixed.append(QPointF(p.generation, p.metrics.psnr));
    }
    m_generationLine->replace(line);
    m_fixedMarker->replace(fixed);
    FitGenerationAxis();
    if (line.isEmpty()) {
        // Before a run: the range of PSNR most steps give.
        m_genY->setRange(20, 50);
        m_genY->applyNiceNumbers();
    } else {
        FitAxis(m_genY, yLow, yHigh);
    }
    m_generationLine->setVisible(!line.isEmpty());
    m_fixedMarker->setVisible(!line.isEmpty());
    Retitle();
}

void ChartPanel::FitGenerationAxis() {
    // Before a run: the fifty generations a run makes. A label takes about 60 pixels.
    const int gaps = std::clamp(m_generationView->width() / 60, 2, 10);
    IntegerAxis(m_genX, 0, m_generations.points.empty() ? kGenerations : static_cast<int>(m_generations.points.size()),
                gaps);
}

QString ChartPanel::TitleOf(const QChartView* view) const {
    if (view == m_rdView) return tr("Rate and distortion on this picture");
    return m_generationStep ? tr("PSNR over repeated %1").arg(QString::fromStdString(m_generationStep->Text()))
                            : tr("PSNR over repeated runs of the live step (Charts > Run Generations)");
}

void ChartPanel::Retitle() {
    // The rate-distortion chart is untitled on screen (its tab names it).
    for (QChartView* view : {static_cast<QChartView*>(m_generationView)}) {
        QChart* chart = view->chart();
        const QString wrapped = WrappedTitle(TitleOf(view), chart->titleFont(), TitleRoom(*chart, view->width()));
        if (chart->title() != wrapped) chart->setTitle(wrapped);
    }
}

bool ChartPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == m_generationView) {
        Retitle();
        if (watched == m_generationView) FitGenerationAxis();
    }
    return QWidget::eventFilter(watched, event);
}

QChartView* ChartPanel::ShownChart() const {
    return m_tabs->currentWidget() == m_generationView ? m_generationView : m_rdView;
}

void ChartPanel::SetExportSize(QSize size) { m_exportSize = size.boundedTo(QSize(16384, 16384)).expandedTo(QSize(16, 16)); }

bool ChartPanel::ChooseExportSize(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("exportSizeDialog"));
    dialog.setWindowTitle(tr("Chart Size"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (QSpinBox* box : {width, height}) {
        box->setRange(16, 16384);
        box->setSuffix(tr(" px"));
    }
    width->setObjectName(QStringLiteral("exportWidth"));
    height->setObjectName(QStringLiteral("exportHeight"));
    width->setValue(m_exportSize.width());
    height->setValue(m_exportSize.height());
    auto* label = new QLabel(tr("&Width x height:"), &dialog);
    label->setBuddy(width);
    row->addWidget(label);
    row->addWidget(width);
    row->addWidget(new QLabel(QStringLiteral("x"), &dialog));
    row->addWidget(height);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    SetExportSize(QSize(width->value(), height->value()));
    return true;
}

Status ChartPanel::ExportChart(const QString& path, QSize asked) {
    QChartView* view = ShownChart();
    QChart* chart = view->chart();
    // The chart laid out again at the export size for the drawing, then put back: the
    // view on screen keeps its size.
    const QSizeF shown = chart->size();
    const QString shownTitle = chart->title();
    const QSize size = asked.isEmpty() ? m_exportSize : asked;
    // Titled in the file (the rate-distortion chart is not on screen), broken into lines
    // for the export's width rather than the screen's.
    const QString title = WrappedTitle(TitleOf(view), chart->titleFont(), TitleRoom(*chart, size.width()));
    const Qt::Alignment legend = chart->legend()->alignment();
    const auto drawAt = [&](QPainter* painter) {
        chart->setTitle(title);
        chart->legend()->setAlignment(RdChartView::LegendPlace(size));
        chart->resize(size);
        if (chart->layout() != nullptr) chart->layout()->activate();
        view->scene()->render(painter, QRectF(QPointF(0, 0), size), QRectF(chart->scenePos(), size));
        chart->setTitle(shownTitle);
        chart->legend()->setAlignment(legend);
        chart->resize(shown);
        if (chart->layout() != nullptr) chart->layout()->activate();
    };
    // Drawn in memory, then written whole through the program's one writer: links stay
    // links, devices and FIFOs are written into, a hard-linked file is refused.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(TitleOf(view));
        QPainter painter;
        if (!painter.begin(&svg)) return Status::Error(tr("cannot write SVG").toStdString());
        painter.setRenderHint(QPainter::Antialiasing);
        drawAt(&painter);
        painter.end();
    } else {
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull()) return Status::Error(tr("not enough memory for a picture of that size").toStdString());
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawAt(&painter);
        painter.end();
        if (!image.save(&file, "PNG")) return Status::Error(tr("cannot write PNG").toStdString());
    }
    const QByteArray& bytes = file.data();
    return OutputFile::WriteWhole(QFile::encodeName(path).toStdString(), bytes.constData(),
                                  static_cast<std::size_t>(bytes.size()));
}

Status ChartPanel::ExportCsv(const QString& path) {
    const std::string text = PointsCsv();
    return OutputFile::WriteWhole(QFile::encodeName(path).toStdString(), text.data(), text.size());
}
