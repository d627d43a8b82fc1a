#include "lab/window/ChartPanel.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QTabWidget>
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

QValueAxis* NewAxis(const QString& title) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%.4g"));
    return axis;
}

QChart* NewChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// Axis ranges with a little room around the points, never empty.
void FitAxis(QValueAxis* axis, double low, double high) {
    if (!(low <= high)) {
        low = 0;
        high = 1;
    }
    const double pad = high > low ? (high - low) * 0.05 : 1.0;
    // Rates and generations start at 0 or 1: the axis does not run below zero for them.
    axis->setRange(low >= 0 && low - pad < 0 ? 0.0 : low - pad, high + pad);
    axis->applyNiceNumbers();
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
    : QWidget(parent), m_tabs(new QTabWidget(this)), m_rdView(new QChartView(this)),
      m_generationView(new QChartView(this)), m_progress(new QProgressBar(this)),
      m_cancelButton(new QPushButton(tr("Cancel"), this)), m_status(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_rdView->setRenderHint(QPainter::Antialiasing);
    m_generationView->setRenderHint(QPainter::Antialiasing);
    m_rdView->setMinimumSize(200, 150);
    // Their titles are broken into lines to fit as the views change size.
    m_rdView->installEventFilter(this);
    m_generationView->installEventFilter(this);
    m_tabs->addTab(m_rdView, tr("Rate-distortion"));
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
    BuildCharts();
    ShowSweep();
    ShowGenerations();
}

ChartPanel::~ChartPanel() { Stop(); }

std::vector<std::int32_t> ChartPanel::SweepQualities() {
    // Twenty points per codec: enough for the curve's shape, quick on large pictures.
    std::vector<std::int32_t> q;
    for (int v = 5; v <= 100; v += 5) q.push_back(v);
    return q;
}

void ChartPanel::Stop() {
    m_cancel.store(true);
    if (m_thread.joinable()) m_thread.join();
    m_finished.store(true);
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
        if (!key.isEmpty() && cachedKey == key) {
            m_points = points;
            m_sweepDone = true;
        }
    }
    ShowSweep();
    ShowGenerations();
    if (picture.base != nullptr && !m_sweepDone) StartSweep();
}

void ChartPanel::StartSweep() {
    Stop();
    m_cancel.store(false);
    m_finished.store(false);
    const std::uint64_t job = ++m_job;
    SetBusy(true, tr("Sweeping both codecs..."));
    const PixelBuffer picture = m_picture;
    m_thread = std::thread([this, job, picture] {
        std::vector<SweepPoint> points;
        bool complete = false;
        try {
            Sweep::Options options;
            options.qualities = SweepQualities();
            // Every point's files coded for real, for the rate axis; the estimate comes too.
            options.coded = true;
            // Half the threads, so the live result stays quick while the sweep runs.
            options.threads = std::max(1, CodecExecution::ThreadsFromEnvironment() / 2);
            complete = Sweep::Run(picture, options, &points, ProgressOf(job));
        } catch (const std::bad_alloc&) {
            complete = false;
        }
        m_finished.store(true);
        QMetaObject::invokeMethod(
            this,
            [this, job, points = std::move(points), complete]() mutable {
                if (job != m_job) return;
                m_points = std::move(points);
                m_sweepDone = complete;
                if (complete && !m_key.isEmpty()) {
                    // A few pictures' sweeps are kept (each is 40 small points).
                    constexpr std::size_t kKept = 8;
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

void ChartPanel::BuildCharts() {
    // The rate-distortion chart: its series and axes are made once; new points replace
    // the series' contents.
    QChart* rd = NewChart(QString());
    m_dctLine = new QLineSeries(rd);
    m_dctLine->setName(tr("DCT"));
    m_waveletLine = new QLineSeries(rd);
    m_waveletLine->setName(tr("Wavelet"));
    m_marker = new QScatterSeries(rd);
    m_marker->setName(tr("Shown result"));
    m_marker->setMarkerSize(12);
    m_marker->setColor(QColor(220, 30, 30));
    for (QLineSeries* s : {m_dctLine, m_waveletLine}) {
        s->setPointsVisible(true);
        rd->addSeries(s);
    }
    rd->addSeries(m_marker);
    m_rdX = NewAxis(RateAxisTitle());
    m_rdY = NewAxis(tr("PSNR (dB)"));
    rd->addAxis(m_rdX, Qt::AlignBottom);
    rd->addAxis(m_rdY, Qt::AlignLeft);
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{m_dctLine, m_waveletLine, m_marker}) {
        s->attachAxis(m_rdX);
        s->attachAxis(m_rdY);
    }
    connect(m_dctLine, &QLineSeries::clicked, this,
            [this](const QPointF& p) { OnPointClicked(LabStep::Codec::Cosine, p); });
    connect(m_waveletLine, &QLineSeries::clicked, this,
            [this](const QPointF& p) { OnPointClicked(LabStep::Codec::Wavelet, p); });
    // setChart gives up the view's own first chart without deleting it.
    QChart* placeholder = m_rdView->chart();
    m_rdView->setChart(rd);
    delete placeholder;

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

void ChartPanel::ShowSweep() {
    QList<QPointF> dct;
    QList<QPointF> wavelet;
    double xLow = std::numeric_limits<double>::infinity(), xHigh = -xLow, yLow = xLow, yHigh = -xLow;
    for (const SweepPoint& p : m_points) {
        double bpp = 0.0;
        if (!AxisRate(p, &bpp) || !std::isfinite(p.metrics.psnr)) continue;
        (p.step.codec == LabStep::Codec::Cosine ? dct : wavelet).append(QPointF(bpp, p.metrics.psnr));
        xLow = std::min(xLow, bpp);
        xHigh = std::max(xHigh, bpp);
        yLow = std::min(yLow, p.metrics.psnr);
        yHigh = std::max(yHigh, p.metrics.psnr);
    }
    m_dctLine->replace(dct);
    m_waveletLine->replace(wavelet);
    FitAxis(m_rdX, std::min(0.0, xLow), xHigh);
    FitAxis(m_rdY, yLow, yHigh);
    UpdateMarker();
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
    ShowSweep();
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
    if (x && std::isfinite(*x) && std::isfinite(m_current->psnr)) m_marker->append(QPointF(*x, m_current->psnr));
}

void ChartPanel::OnPointClicked(LabStep::Codec codec, const QPointF& point) {
    // The nearest point of that codec's line, measured on screen.
    QChart* chart = m_rdView->chart();
    const QPointF at = chart->mapToPosition(point);
    const SweepPoint* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const SweepPoint& p : m_points) {
        double bpp = 0.0;
        if (p.step.codec != codec || !AxisRate(p, &bpp)) continue;
        const QPointF q = chart->mapToPosition(QPointF(bpp, p.metrics.psnr));
        const double d = std::hypot(q.x() - at.x(), q.y() - at.y());
        if (d < bestDistance) {
            bestDistance = d;
            best = &p;
        }
    }
    if (best != nullptr) emit stepChosen(best->step);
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
    if (view == m_rdView) return tr("Rate and distortion of both codecs on this picture");
    return m_generationStep ? tr("PSNR over repeated %1").arg(QString::fromStdString(m_generationStep->Text()))
                            : tr("PSNR over repeated runs of the live step (Charts > Run Generations)");
}

void ChartPanel::Retitle() {
    for (QChartView* view : {m_rdView, m_generationView}) {
        QChart* chart = view->chart();
        const QString wrapped = WrappedTitle(TitleOf(view), chart->titleFont(), TitleRoom(*chart, view->width()));
        if (chart->title() != wrapped) chart->setTitle(wrapped);
    }
}

bool ChartPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && (watched == m_rdView || watched == m_generationView)) {
        Retitle();
        if (watched == m_generationView) FitGenerationAxis();
    }
    return QWidget::eventFilter(watched, event);
}

QChartView* ChartPanel::ShownChart() const {
    return m_tabs->currentWidget() == m_generationView ? m_generationView : m_rdView;
}

Status ChartPanel::ExportChart(const QString& path, QSize size) {
    QChartView* view = ShownChart();
    QChart* chart = view->chart();
    if (size.isEmpty()) size = view->size();
    // The chart is laid out at the size asked for while it is drawn, its title broken
    // for that width, then put back as the view shows it.
    const QRectF shown = chart->geometry();
    const QString shownTitle = chart->title();
    const QRectF area(QPointF(0, 0), QSizeF(size));
    chart->setTitle(WrappedTitle(TitleOf(view), chart->titleFont(), TitleRoom(*chart, size.width())));
    chart->setGeometry(area);
    if (chart->layout() != nullptr) chart->layout()->activate();
    auto draw = [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        chart->scene()->render(&painter, area, area.translated(chart->pos()));
    };
    // Drawn in memory, then written whole through the program's one writer: links stay
    // links, devices and FIFOs are written into, a hard-linked file is refused.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    bool drawn = true;
    const bool svgFile = QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    if (svgFile) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(TitleOf(view));
        QPainter painter;
        drawn = painter.begin(&svg);
        if (drawn) draw(painter);
    } else {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            draw(painter);
        }
        drawn = image.save(&file, "PNG");
    }
    chart->setTitle(shownTitle);
    chart->setGeometry(shown);
    if (chart->layout() != nullptr) chart->layout()->activate();
    if (!drawn) return Status::Error((svgFile ? tr("cannot write SVG") : tr("cannot write PNG")).toStdString());
    const QByteArray& bytes = file.data();
    return OutputFile::WriteWhole(QFile::encodeName(path).toStdString(), bytes.constData(),
                                  static_cast<std::size_t>(bytes.size()));
}
