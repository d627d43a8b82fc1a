#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <memory>

#include "adapters/libjxl/JxlButteraugli.h"
#include "lab/BdRate.h"
#include "lab/Sweep.h"
#include "lab/window/ChartMetric.h"
#include "lab/window/ChartPanel.h"
#include "lab/window/LabWindow.h"
#include "tests/lab/session/LabPictures.h"
#include "tests/lab/window/LabWindowFixture.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestApplication.h"

namespace {

using Id = ChartMetric::Id;

// The lab window on a picture large enough for every metric (MS-SSIM needs 161 x 161),
// with every further metric View > Metrics offers checked, its sweep done; and the same
// sweep run here, which the chart's numbers are checked against.
class ChartControlsTest : public LabWindowFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShowWindowOverPicture(176, 168, 7, 1400, 1000));
        CheckEveryMetric(window);
        ASSERT_TRUE(window.OpenFile(path));
        charts = window.Charts();
        ASSERT_TRUE(QTest::qWaitFor([&] { return charts->SweepDone(); }, 120000));
        Sweep::Options options;
        options.qualities = ChartPanel::SweepQualities();
        options.metrics = window.ChosenMetrics();
        ASSERT_TRUE(Sweep::Run(picture->Pixels(), options, &expected));
        QCoreApplication::processEvents();
    }

    static void CheckEveryMetric(LabWindow& w) {
        for (QAction* a : w.findChildren<QAction*>())
            if (a->isCheckable() && a->isEnabled() &&
                (a->text() == "&MS-SSIM (Y)" || a->text() == "&SSIMULACRA 2.1" ||
                 a->text() == "&Butteraugli (max, 3-norm)"))
                a->setChecked(true);
    }
    QChart* Chart() const { return charts->RateDistortionView()->chart(); }
    // The line of a codec ("DCT" or "Wavelet").
    QLineSeries* Line(const QString& name) const {
        for (QAbstractSeries* s : Chart()->series())
            if (s->name() == name) return qobject_cast<QLineSeries*>(s);
        return nullptr;
    }
    // The expected sweep's points of a codec as the chart should draw them.
    QList<QPointF> ExpectedLine(LabStep::Codec codec, Id metric, bool estimate) const {
        QList<QPointF> line;
        for (const SweepPoint& p : expected) {
            // The block codec's quality 100 keeps no integer coefficients: no rate.
            if (p.step.codec != codec || !p.rate.available || (!estimate && !p.rate.coded.available)) continue;
            const double rate = estimate ? p.rate.bpp : p.rate.coded.bpp;
            const std::optional<double> v = ChartMetric::Value(metric, p.metrics);
            if (v && std::isfinite(*v)) line.append(QPointF(rate, *v));
        }
        return line;
    }
    BdRate::Curve ExpectedCurve(LabStep::Codec codec, Id metric, bool estimate) const {
        BdRate::Curve c;
        for (const QPointF& p : ExpectedLine(codec, metric, estimate)) {
            c.rate.push_back(p.x());
            c.metric.push_back(ChartMetric::LowerIsBetter(metric) ? -p.y() : p.y());
        }
        return c;
    }
    ChartPanel* charts = nullptr;
    std::vector<SweepPoint> expected;
};

// Each metric the sweep took is offered; choosing it in the combo box puts the points'
// values of that metric on the vertical axis of both lines, titles the axis after it,
// and the tool tip near a point names its codec, quality, rate and value.
TEST_F(ChartControlsTest, MetricChoicePutsThatMetricOnTheAxis) {
    std::vector<Id> offered = {Id::Psnr, Id::PsnrY, Id::SsimY, Id::SsimRgb, Id::MsSsimY, Id::Ssimulacra2};
    if (JxlButteraugli::Available()) offered.insert(offered.end(), {Id::ButteraugliMax, Id::Butteraugli3Norm});
    EXPECT_EQ(charts->OfferedMetrics(), offered);
    auto* box = charts->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), static_cast<int>(offered.size()));
    for (int i = box->count() - 1; i >= 0; --i) {
        const Id id = offered[static_cast<std::size_t>(i)];
        SCOPED_TRACE(ChartMetric::Column(id));
        emit box->activated(i);
        EXPECT_EQ(charts->Metric(), id);
        EXPECT_EQ(Chart()->axes(Qt::Vertical).first()->titleText(), ChartMetric::AxisTitle(id));
        for (const auto& [name, codec] : {std::pair{"DCT", LabStep::Codec::Cosine}, {"Wavelet", LabStep::Codec::Wavelet}}) {
            QLineSeries* line = Line(name);
            ASSERT_NE(line, nullptr);
            const QList<QPointF> want = ExpectedLine(codec, id, false);
            EXPECT_EQ(line->points(), want) << name;
            ASSERT_GE(want.size(), 4);
            // The values differ from metric to metric: a wrong field would show here.
            EXPECT_NE(want[3].y(), ExpectedLine(codec, id == Id::Psnr ? Id::PsnrY : Id::Psnr, false)[3].y());
        }
    }
    // The shown result's mark moves to its value of the metric too.
    charts->SetMetric(Id::Ssimulacra2);
    QXYSeries* marker = nullptr;
    for (QAbstractSeries* s : Chart()->series())
        if (s->name() == "Shown result") marker = qobject_cast<QXYSeries*>(s);
    ASSERT_NE(marker, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker->count() == 1; }, 60000));
    EXPECT_EQ(marker->at(0).y(), *window.ShownNumbers().metrics.ssimulacra2);
    // The tool tip: of the point under the cursor, none far from every point.
    emit box->activated(static_cast<int>(std::find(offered.begin(), offered.end(), Id::SsimY) - offered.begin()));
    const SweepPoint& p = expected[7];  // dct:40
    ASSERT_EQ(p.step, (LabStep{LabStep::Codec::Cosine, 40}));
    const QPointF at = Chart()->mapToPosition(QPointF(p.rate.coded.bpp, *p.metrics.ssimY), Line("DCT"));
    const QString text = charts->HoverText(charts->RateDistortionView()->mapFromScene(at));
    EXPECT_EQ(text, QString("DCT at quality 40\nRate: %1 bpp\nSSIM-Y: %2")
                        .arg(QString::number(p.rate.coded.bpp, 'f', 4), QString::asprintf("%.6f", *p.metrics.ssimY)));
    EXPECT_EQ(charts->HoverText(QPoint(2, 2)), QString());
}

// The rate axis turns logarithmic with its check box and back: the same points, placed
// by the logarithm of their rate; the axis covers them all.
TEST_F(ChartControlsTest, LogRateAxis) {
    auto* box = charts->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    EXPECT_TRUE(charts->LogRate());
    auto* log = qobject_cast<QLogValueAxis*>(Chart()->axes(Qt::Horizontal).first());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->titleText(), QStringLiteral("Coded file (bpp)"));
    const QList<QPointF> want = ExpectedLine(LabStep::Codec::Cosine, Id::Psnr, false);
    QLineSeries* line = Line("DCT");
    EXPECT_EQ(line->points(), want);
    for (const QPointF& p : want) {
        EXPECT_LT(log->min(), p.x());
        EXPECT_GT(log->max(), p.x());
    }
    // Equal ratios of rate, equal distances on screen.
    const auto x = [&](double rate) { return Chart()->mapToPosition(QPointF(rate, want[0].y()), line).x(); };
    const double r = want[2].x();
    EXPECT_NEAR(x(r * 2) - x(r), x(r * 4) - x(r * 2), 1e-6);
    EXPECT_GT(x(r * 2) - x(r), 10.0);
    // The estimate on a log axis, then back to linear.
    charts->SetEstimateAxis(true);
    EXPECT_EQ(line->points(), ExpectedLine(LabStep::Codec::Cosine, Id::Psnr, true));
    box->setChecked(false);
    EXPECT_FALSE(charts->LogRate());
    auto* linear = qobject_cast<QValueAxis*>(Chart()->axes(Qt::Horizontal).first());
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->titleText(), QStringLiteral("Rate estimate (bpp)"));
    EXPECT_EQ(Chart()->axes(Qt::Horizontal).size(), 1);
}

// The wheel zooms in about the cursor, a drag pans without choosing a step, and Reset
// Zoom shows every point again.
TEST_F(ChartControlsTest, ZoomPanAndReset) {
    RdChartView* view = charts->RateDistortionView();
    auto* x = qobject_cast<QValueAxis*>(Chart()->axes(Qt::Horizontal).first());
    ASSERT_NE(x, nullptr);
    const double low = x->min(), high = x->max();
    const QPoint centre = view->mapFromScene(Chart()->plotArea().center());
    QWheelEvent wheel(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_NEAR(x->max() - x->min(), (high - low) * 0.64, (high - low) * 1e-9);
    const double zoomedLow = x->min();
    const LabStep before = window.ControlsStep();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(view->viewport(), centre + QPoint(30, 0));
    QTest::mouseMove(view->viewport(), centre + QPoint(60, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre + QPoint(60, 0));
    EXPECT_LT(x->min(), zoomedLow);  // dragged right: lower rates come into view
    EXPECT_EQ(window.ControlsStep(), before);
    QPushButton* reset = nullptr;
    for (QPushButton* b : charts->findChildren<QPushButton*>())
        if (b->text() == "&Reset Zoom") reset = b;
    ASSERT_NE(reset, nullptr);
    reset->click();
    EXPECT_EQ(x->min(), low);
    EXPECT_EQ(x->max(), high);
}

// The BD-rate table holds lab/BdRate's numbers for the drawn points (PCHIP), for each
// metric and rate axis and either anchor, a distance taken negated as --bdrate takes
// it; its cells read as mozaro-cli --bdrate prints them for the chart's CSV file.
TEST_F(ChartControlsTest, BdRateTableIsLabBdRates) {
    std::vector<Id> metrics = {Id::Psnr, Id::SsimY, Id::Ssimulacra2};
    if (JxlButteraugli::Available()) metrics.push_back(Id::ButteraugliMax);
    const QString csv = dir.filePath("points.csv");
    ASSERT_TRUE(Succeeded(charts->ExportCsv(csv)));
    for (const bool estimate : {false, true}) {
        charts->SetEstimateAxis(estimate);
        for (const Id metric : metrics) {
            charts->SetMetric(metric);
            for (const std::size_t anchor : {std::size_t{0}, std::size_t{1}}) {
                SCOPED_TRACE(std::string(ChartMetric::Column(metric)) + (estimate ? " estimate" : " coded") +
                             " anchor " + std::to_string(anchor));
                charts->SetAnchor(anchor);
                const LabStep::Codec a = anchor == 0 ? LabStep::Codec::Cosine : LabStep::Codec::Wavelet;
                const LabStep::Codec b = anchor == 0 ? LabStep::Codec::Wavelet : LabStep::Codec::Cosine;
                BdRate::Result want = BdRate::Compute(ExpectedCurve(a, metric, estimate),
                                                      ExpectedCurve(b, metric, estimate), BdRate::Interpolation::Pchip);
                ASSERT_TRUE(want.status.Ok()) << want.status.Message();
                if (ChartMetric::LowerIsBetter(metric) && want.bdMetric) *want.bdMetric = 0.0 - *want.bdMetric;
                ASSERT_EQ(charts->BdRows().size(), 1u);
                const RdCurves::BdRow& row = charts->BdRows()[0];
                EXPECT_EQ(row.series, 1 - anchor);
                ASSERT_TRUE(row.result.status.Ok());
                EXPECT_EQ(row.result.bdRatePercent, want.bdRatePercent);
                EXPECT_EQ(row.result.bdMetric, want.bdMetric);
                const QString cell = charts->BdTable()->item(0, 1)->text();
                EXPECT_EQ(cell, QString::asprintf("%+.3f %%", want.bdRatePercent));
                EXPECT_EQ(charts->BdTable()->item(0, 0)->text(), anchor == 0 ? "Wavelet" : "DCT");
                // The command line on the exported points prints the same.
                if (metric == Id::Ssimulacra2) continue;  // its column is read alike; once is enough
                const std::string command = std::string(MOZARO_CLI_PATH) + " --bdrate " + csv.toStdString() + " " +
                                            csv.toStdString() + " --codec=" + (anchor == 0 ? "dct,wavelet" : "wavelet,dct") +
                                            " --metric=" + ChartMetric::Column(metric) +
                                            (estimate ? " --rate=estimate" : "");
                FILE* pipe = ::popen(command.c_str(), "r");
                ASSERT_NE(pipe, nullptr);
                char line[256] = {};
                ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
                ::pclose(pipe);
                EXPECT_TRUE(QString(line).trimmed().endsWith(": " + cell)) << line;
            }
        }
    }
}

// The exported points are mozaro-cli --sweep --csv's for the same picture, qualities
// and metrics, byte for byte.
TEST_F(ChartControlsTest, CsvExportIsTheSweepsCsv) {
    const QString ours = dir.filePath("chart.csv");
    const QString cli = dir.filePath("cli.csv");
    ASSERT_TRUE(Succeeded(charts->ExportCsv(ours)));
    std::string metrics = "msssim,ssimulacra2";
    if (JxlButteraugli::Available()) metrics += ",butteraugli";
    const std::string command = std::string(MOZARO_CLI_PATH) + " --sweep " + path.toStdString() +
                                " --qualities=5-100/5 --metrics=" + metrics + " --csv=" + cli.toStdString() +
                                " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    QFile a(ours), b(cli);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray mine = a.readAll();
    EXPECT_EQ(mine, b.readAll());
    EXPECT_TRUE(mine.startsWith("codec,quality,bytes,bpp,bpp_estimate,zero_fraction,psnr_db,psnr_y_db,ssim_y,ssim_rgb,"
                                "msssim_y,ssimulacra2"));
    EXPECT_EQ(mine.count('\n'), 41);
    // A curve added by name is written after the lab's own, under its name.
    RdCurves::Series other{"outside", {{50, expected[0].rate, expected[0].metrics, std::nullopt}}};
    charts->SetOtherSeries({other});
    EXPECT_EQ(charts->Series().size(), 3u);
    EXPECT_EQ(charts->BdRows().size(), 2u);
    EXPECT_FALSE(charts->BdRows()[1].result.status.Ok());  // one point is too few
    const std::string text = charts->PointsCsv();
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(mine.size())), mine.toStdString());
    EXPECT_EQ(text.substr(static_cast<std::size_t>(mine.size()), 11), "outside,50,");
}

// Charts export at the size chosen (1200 x 800 until one is), in the small dialog or
// given; the chart on screen keeps its own size.
TEST_F(ChartControlsTest, ExportSize) {
    EXPECT_EQ(charts->ExportSize(), QSize(1200, 800));
    const auto answer = [](int w, int h, bool accept) {
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QSpinBox*>("exportWidth")->setValue(w);
            dialog->findChild<QSpinBox*>("exportHeight")->setValue(h);
            accept ? dialog->accept() : dialog->reject();
        });
    };
    answer(300, 200, false);
    EXPECT_FALSE(charts->ChooseExportSize(&window));
    EXPECT_EQ(charts->ExportSize(), QSize(1200, 800));
    answer(640, 360, true);
    EXPECT_TRUE(charts->ChooseExportSize(&window));
    EXPECT_EQ(charts->ExportSize(), QSize(640, 360));
    QCoreApplication::processEvents();
    const QSize onScreen = charts->RateDistortionView()->size();
    const QSizeF chartOnScreen = charts->RateDistortionView()->chart()->size();
    for (const QSize size : {QSize(640, 360), QSize(1200, 800)}) {
        charts->SetExportSize(size);
        const QString png = dir.filePath("chart.png");
        const QString svg = dir.filePath("chart.svg");
        ASSERT_TRUE(Succeeded(charts->ExportChart(png)));
        ASSERT_TRUE(Succeeded(charts->ExportChart(svg)));
        const QImage image(png);
        EXPECT_EQ(image.size(), size);
        // Drawn across the whole picture: the axis and its labels reach the bottom part,
        // the legend its lower edge.
        int dark = 0;
        for (int y = image.height() * 3 / 4; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 50);
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(
            QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(size.width()).arg(size.height()).toUtf8()));
        EXPECT_EQ(charts->RateDistortionView()->size(), onScreen);
        EXPECT_EQ(charts->RateDistortionView()->chart()->size(), chartOnScreen);
    }
}

}  // namespace

namespace {

// The metric chosen and the log axis are kept for the next window, which shows the
// metric whenever its points have it (PSNR while they do not).
TEST_F(ChartControlsTest, ChoicesAreKeptBetweenRuns) {
    charts->SetMetric(Id::Ssimulacra2);
    charts->SetLogRate(true);
    LabWindow again;
    ChartPanel* next = again.Charts();
    EXPECT_TRUE(next->LogRate());
    EXPECT_TRUE(next->findChild<QCheckBox*>()->isChecked());
    for (QAction* a : again.findChildren<QAction*>())
        if (a->isCheckable()) a->setChecked(false);
    ASSERT_TRUE(again.OpenFile(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->SweepDone(); }, 120000));
    EXPECT_EQ(next->Metric(), Id::Psnr);
    // View > Metrics asks for it: the sweep runs again with it.
    CheckEveryMetric(again);
    EXPECT_FALSE(next->SweepDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->SweepDone(); }, 120000));
    EXPECT_EQ(next->Metric(), Id::Ssimulacra2);
    EXPECT_EQ(next->findChild<QComboBox*>()->currentText(), QStringLiteral("SSIMULACRA 2.1"));
    EXPECT_NE(qobject_cast<QLogValueAxis*>(next->RateDistortionView()->chart()->axes(Qt::Horizontal).first()), nullptr);
}

}  // namespace
