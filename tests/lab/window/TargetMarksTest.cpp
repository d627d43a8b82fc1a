#include <gtest/gtest.h>

#include <QChart>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "adapters/codecs/ReferenceCodecs.h"
#include "lab/window/ChartPanel.h"
#include "lab/window/LabWindow.h"
#include "lab/window/ReferenceCurves.h"
#include "lab/window/TargetMarks.h"
#include "tests/lab/session/LabPictures.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestApplication.h"

namespace {

using Measure = TargetSearch::Measure;

// A smooth picture (gradients and slow waves, a little texture) on which the codecs'
// rates span the targets, so that the bisection has a crossing to find.
std::unique_ptr<Bitmap> Smooth(int w, int h) {
    auto bitmap = Bitmap::Create(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = bitmap->Pixels().Pixel(0, y);
        for (int x = 0; x < w; ++x, p += 3) {
            const double wave = 40.0 * std::sin(x * 0.11) * std::cos(y * 0.07);
            const int texture = ((x * 7 + y * 13) % 5) - 2;
            p[0] = static_cast<std::uint8_t>(std::clamp(60.0 + 1.2 * x + wave + texture, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(90.0 + 1.1 * y - wave, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(140.0 + 0.5 * (x - y) + texture * 3, 0.0, 255.0));
        }
    }
    return bitmap;
}

bool HasWebp() {
    const std::vector<std::string> names = ReferenceCodecs::AvailableNames();
    return std::find(names.begin(), names.end(), "webp") != names.end();
}

// The field reads what the command line's --target-bpp and --target-metric take, with
// spaces, several lists joined by ';' and a bare list as bpp; anything else is refused
// and leaves the targets as they were.
TEST(TargetMarksText, ReadsTheCommandLinesLists) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<TargetSearch::Target> targets;
    };
    const Case cases[] = {
        {"bpp: 0.5, 1", true, {{Measure::Bpp, 0.5}, {Measure::Bpp, 1.0}}},
        {"0.25", true, {{Measure::Bpp, 0.25}}},
        {"psnr:35; bpp:2", true, {{Measure::Psnr, 35.0}, {Measure::Bpp, 2.0}}},
        {" SSIM : 0.9 ;", true, {{Measure::SsimY, 0.9}}},
        {"", true, {}},
        {"bpp: 0.5,", false, {}},
        {"bpp: -1", false, {}},
        {"bpp: 0", false, {}},
        {"psnr 35", false, {}},
        {"butteraugli: 1", false, {}},
        {"bpp: 1; psnr: x", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TargetSearch::Target> targets = {{Measure::Psnr, 99.0}};
        EXPECT_EQ(TargetMarks::ParseText(QString::fromUtf8(c.text), &targets), c.ok);
        if (c.ok)
            EXPECT_EQ(targets, c.targets);
        else
            EXPECT_EQ(targets, (std::vector<TargetSearch::Target>{{Measure::Psnr, 99.0}}));
    }
}

class TargetMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        QSettings().clear();
        ASSERT_TRUE(dir.isValid());
        picture = Smooth(128, 96);
        path = dir.filePath("in.bmp");
        ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(path.toStdString(), picture->Pixels())));
        window.resize(1400, 1000);
        window.show();
    }

    // Types the targets into the chart's field, as a person would.
    void Type(const QString& text) {
        QLineEdit* field = window.Charts()->Targets()->Field();
        field->setText(text);
        emit field->editingFinished();
    }

    QTemporaryDir dir;
    std::unique_ptr<Bitmap> picture;
    QString path;
    LabWindow window;
};

// The qualities ringed are those `mozaro-cli --sweep --target-bpp` finds for the same
// picture and codecs, point for point; the table lists them and a ring's tool tip names
// its codec, quality and target.
TEST_F(TargetMarksTest, RingsAreTheCommandLinesTargets) {
    if (!HasWebp()) GTEST_SKIP() << "no webp in this build";
    ASSERT_TRUE(window.OpenFile(path));
    ChartPanel* charts = window.Charts();
    TargetMarks* marks = charts->Targets();
    QSignalSpy curves(window.ReferenceCurveRun(), &ReferenceCurves::finished);
    window.ReferenceCurveRun()->Choose({"webp"});
    ASSERT_TRUE(curves.wait(60000));
    QTRY_VERIFY_WITH_TIMEOUT(charts->SweepDone(), 60000);
    QSignalSpy finished(marks, &TargetMarks::finished);
    Type(QStringLiteral("bpp: 0.5, 3"));
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(finished.last().at(0).toBool()) << finished.last().at(1).toString().toStdString();

    const QString json = dir.filePath("sweep.json");
    const QString command = QStringLiteral(
                                "%1 --sweep %2 --codec=dct,wavelet,webp --qualities=50 --target-bpp=0.5,3 "
                                "--json=%3 >/dev/null 2>&1")
                                .arg(QStringLiteral(MOZARO_CLI_PATH), path, json);
    ASSERT_EQ(std::system(command.toLocal8Bit().constData()), 0) << command.toStdString();
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray expected = QJsonDocument::fromJson(file.readAll()).object()["targets"].toArray();
    const std::vector<TargetSearch::Found> found = marks->Found();
    ASSERT_EQ(expected.size(), 6);
    ASSERT_EQ(found.size(), 6u);
    int crossed = 0;  // targets found between the ends, by bisection
    for (std::size_t i = 0; i < found.size(); ++i) {
        const QJsonObject e = expected[static_cast<int>(i)].toObject();
        const QJsonObject point = e["point"].toObject();
        const TargetSearch::Found& f = found[i];
        SCOPED_TRACE(f.point.Text());
        EXPECT_EQ(f.point.CodecName(), point["codec"].toString().toStdString());
        EXPECT_EQ(f.point.step.quality, point["quality"].toInt());
        EXPECT_EQ(f.target.value, e["value"].toDouble());
        EXPECT_EQ(f.reached.value_or(-1), e["reached"].toDouble());
        EXPECT_EQ(f.points, e["qualities_tried"].toInt());
        if (f.point.step.quality > 1 && f.point.step.quality < 100) ++crossed;
    }

    // The picture has both kinds: crossings inside the range, and a target beyond one.
    EXPECT_GE(crossed, 3);

    QTableWidget* table = marks->Table();
    EXPECT_TRUE(table->isVisible());
    ASSERT_EQ(table->rowCount(), 6);
    EXPECT_EQ(table->item(4, 0)->text(), "webp");
    EXPECT_EQ(table->item(4, 2)->text(), QString::number(found[4].point.step.quality));

    // Every ring is drawn, and hovering one names what it marks.
    ASSERT_EQ(charts->Rings().size(), 6u);
    QChartView* view = charts->RateDistortionView();
    window.resizeDocks({window.findChild<QDockWidget*>("chartsDock")}, {640}, Qt::Horizontal);
    QCoreApplication::processEvents();
    const auto& [value, ring] = charts->Rings()[5];
    const QPointF scene = view->chart()->mapToScene(view->chart()->mapToPosition(value));
    const QString tip = charts->HoverText(view->mapFromScene(scene));
    EXPECT_TRUE(tip.contains(QStringLiteral("webp at quality %1").arg(ring.point.step.quality))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("bpp 3"))) << tip.toStdString();

    // No targets: no rings, no table.
    Type(QString());
    EXPECT_TRUE(charts->Rings().empty());
    EXPECT_FALSE(table->isVisible());
}

// A new target list stops the search under way before its next point: the old one's
// thread asks once more (and is told no), nothing it found is shown, and the new
// list's results come complete.
TEST_F(TargetMarksTest, NewTargetsCancelTheOldSearch) {
    ASSERT_TRUE(window.OpenFile(path));
    ChartPanel* charts = window.Charts();
    QTRY_VERIFY_WITH_TIMEOUT(charts->SweepDone(), 60000);
    TargetMarks* marks = charts->Targets();
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    std::atomic<bool> blocked{false};
    std::thread::id first;
    std::atomic<int> firstsCalls{0};
    marks->SetPointHook([&] {
        std::unique_lock lock(mutex);
        if (first == std::thread::id()) {
            first = std::this_thread::get_id();
            blocked = true;
            wake.wait(lock, [&] { return release; });
        }
        if (std::this_thread::get_id() == first) ++firstsCalls;
    });
    QSignalSpy finished(marks, &TargetMarks::finished);
    Type(QStringLiteral("bpp: 0.1, 0.2, 0.4, 0.8, 1.6"));
    QTRY_VERIFY_WITH_TIMEOUT(blocked.load(), 30000);
    Type(QStringLiteral("psnr: 30"));
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    wake.notify_all();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.last().at(0).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!marks->Busy(), 30000);
    EXPECT_EQ(firstsCalls.load(), 1);
    EXPECT_EQ(finished.size(), 1);
    const std::vector<TargetSearch::Found> found = marks->Found();
    ASSERT_EQ(found.size(), 2u);  // dct and wavelet
    for (const TargetSearch::Found& f : found) EXPECT_EQ(f.target, (TargetSearch::Target{Measure::Psnr, 30.0}));
    marks->SetPointHook({});
}

}  // namespace
