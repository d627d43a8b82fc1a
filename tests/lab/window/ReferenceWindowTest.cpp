#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QChartView>
#include <QComboBox>
#include <QDockWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "adapters/codecs/ReferenceCodecs.h"
#include "lab/Sweep.h"
#include "lab/window/ChartPanel.h"
#include "lab/window/LabWindow.h"
#include "lab/window/ReferenceChoice.h"
#include "lab/window/ReferenceCurves.h"
#include "tests/lab/session/LabPictures.h"
#include "tests/lab/window/LabWindowFixture.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestApplication.h"

namespace {

bool Has(const std::string& name) {
    const std::vector<std::string> names = ReferenceCodecs::AvailableNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

class ReferenceWindowTest : public LabWindowFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(ShowWindowOverPicture(70, 45, 5)); }

    QComboBox* CodecBox() {
        for (QComboBox* box : window.findChildren<QComboBox*>())
            if (box->count() > 0 && box->itemText(0).startsWith("DCT")) return box;
        return nullptr;
    }

    // The copied command line, run as written from another folder through the
    // mozaro-cli beside the program (here a link to the tests' one), with --json into
    // a file; its one step's numbers.
    QJsonObject RunCopied() {
        const QString cli = dir.filePath("bin/mozaro-cli");
        if (!QFileInfo::exists(cli)) {
            EXPECT_TRUE(QDir(dir.path()).mkpath("bin"));
            EXPECT_TRUE(QFile::link(QStringLiteral(MOZARO_CLI_PATH), cli));
        }
        window.SetCliFolder(dir.filePath("bin"));
        window.CopyCommandLine();
        QString command = QApplication::clipboard()->text();
        EXPECT_TRUE(command.startsWith(cli + " --code ")) << command.toStdString();
        const QString json = dir.filePath("code.json");
        command = QStringLiteral("cd / && ") + command + " --json=" + json;
        EXPECT_EQ(std::system(command.toLocal8Bit().constData()), 0) << command.toStdString();
        QFile file(json);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object()["steps"].toArray().at(0).toObject();
    }
};

// Every codec the program knows is in the list; the ones this build has can be
// chosen, the others are there disabled with the reason.
TEST_F(ReferenceWindowTest, CodecListListsWhatTheBuildHas) {
    QComboBox* box = CodecBox();
    ASSERT_NE(box, nullptr);
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    ASSERT_NE(model, nullptr);
    for (const ReferenceCodecs::Entry& entry : ReferenceCodecs::Known()) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(ReferenceChoice::Choose(box, entry.name), entry.available);
        int index = -1;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i) == QString::fromStdString(entry.name)) index = i;
        ASSERT_GE(index, 0);
        EXPECT_EQ(model->item(index)->isEnabled(), entry.available);
        if (entry.available) {
            EXPECT_EQ(window.ControlsReference(), entry.name);
        } else {
            EXPECT_TRUE(box->itemData(index, Qt::ToolTipRole).toString().contains(QString::fromStdString(entry.missing)));
        }
    }
    box->setCurrentIndex(0);
    EXPECT_EQ(window.ControlsReference(), "");
}

// A reference codec's live result is the whole picture through its file: the pixels,
// bytes and metrics are those of the copied `mozaro-cli --code` command. It is not a
// step: Apply is off, and the steps in force do not change what it codes.
TEST_F(ReferenceWindowTest, LiveResultIsTheCodeCommands) {
    ASSERT_TRUE(window.OpenFile(path));
    std::vector<std::string> codecs;
    for (const char* name : {"webp", "j2k", "jxl", "avif"})
        if (Has(name)) codecs.push_back(name);
    if (codecs.empty()) GTEST_SKIP() << "no reference codec in this build";
    // A step in force changes nothing: the codec codes the picture as loaded.
    window.SetControls({LabStep::Codec::Cosine, 20});
    window.Apply();
    QPushButton* apply = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == "&Apply") apply = b;
    ASSERT_NE(apply, nullptr);
    int compared = 0;
    for (const std::string& name : codecs) {
        if (compared == 2) break;  // webp and one more
        ++compared;
        SCOPED_TRACE(name);
        window.SetControls({LabStep::Codec::Cosine, 20});
        ASSERT_TRUE(ReferenceChoice::Choose(CodecBox(), name));
        window.WaitForResult();
        EXPECT_FALSE(apply->isEnabled());
        EXPECT_TRUE(window.ResultCaption().contains(QString::fromStdString(name + ":20")));
        const LabMeasures::Numbers& n = window.ShownNumbers();
        ASSERT_TRUE(n.available);
        EXPECT_EQ(n.reference, name + ":20");
        const QJsonObject cli = RunCopied();
        ASSERT_FALSE(cli.isEmpty());
        EXPECT_EQ(cli["step"].toString().toStdString(), name + ":20");
        EXPECT_EQ(static_cast<double>(n.rate.coded.bytes), cli["bytes"].toDouble());
        EXPECT_EQ(n.rate.coded.bpp, cli["bpp"].toDouble());
        EXPECT_EQ(n.metrics.mse, cli["mse"].toDouble());
        EXPECT_EQ(n.metrics.psnr, cli["psnr_db"].toDouble());
        EXPECT_EQ(n.metrics.psnrY, cli["psnr_y_db"].toDouble());
        EXPECT_EQ(n.metrics.ssimY.value_or(-1), cli["ssim_y"].toDouble());
        EXPECT_EQ(n.metrics.ssimRgb.value_or(-1), cli["ssim_rgb"].toDouble());
        EXPECT_EQ(static_cast<double>(n.metrics.maxAbsError), cli["max_abs_error"].toDouble());
        EXPECT_EQ(static_cast<double>(n.metrics.changedPixels), cli["changed_pixels"].toDouble());
        EXPECT_TRUE(window.NumbersText().contains(QStringLiteral("%1 bytes").arg(n.rate.coded.bytes)));
        auto decoded = BmpReader::LoadFile(dir.filePath("in-lab.bmp").toStdString()).bitmap;
        ASSERT_TRUE(decoded);
        EXPECT_EQ(LabPictures::FirstDifference(window.Worker().Result(), decoded->Pixels()), "");
        // Exported as a picture, never as one of the lab's coded files.
        EXPECT_TRUE(Succeeded(window.ExportResult(dir.filePath("out.bmp"))));
        EXPECT_FALSE(window.ExportCoded(dir.filePath("out.mzc"), CodedFile::Coder::Huffman).Ok());
    }
    // Applying is refused, whatever calls it.
    const std::size_t steps = window.Worker().History().Steps().size();
    window.Apply();
    window.WaitForResult();
    EXPECT_EQ(window.Worker().History().Steps().size(), steps);
}

// Requests overtaken before their result comes are never shown: from the moment the
// last is posted, the numbers and the caption shown are only ever the last one's.
TEST_F(ReferenceWindowTest, SupersededRequestsAreNeverShown) {
    if (!Has("webp")) GTEST_SKIP() << "no webp in this build";
    picture = LabPictures::Pattern(400, 300, 9);
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(path.toStdString(), picture->Pixels())));
    ASSERT_TRUE(window.OpenFile(path));
    window.WaitForResult();
    const std::string slow = Has("avif") ? "avif" : (Has("j2k") ? "j2k" : "webp");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ReferenceChoice::Choose(CodecBox(), slow));
        window.SetControls({LabStep::Codec::Cosine, 11 + round});  // the quality: a request
        ASSERT_TRUE(ReferenceChoice::Choose(CodecBox(), slow));
        // Let the worker start on it, so that later ones overtake it inside the library.
        QTest::qWait(5 * round);
        ASSERT_TRUE(ReferenceChoice::Choose(CodecBox(), "webp"));
        window.SetControls({LabStep::Codec::Cosine, 77});
        ASSERT_TRUE(ReferenceChoice::Choose(CodecBox(), "webp"));
        std::vector<std::string> shown;
        std::vector<QString> captions;
        const auto record = [&] {
            shown.push_back(window.ShownNumbers().reference);
            captions.push_back(window.View()->RightLabel());
        };
        QMetaObject::Connection c1 = QObject::connect(&window.Worker(), &LabWorker::numbersReady, &window, record);
        QMetaObject::Connection c2 = QObject::connect(&window.Worker(), &LabWorker::visibleReady, &window, record);
        window.WaitForResult();
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        ASSERT_FALSE(shown.empty());
        for (const std::string& s : shown) EXPECT_TRUE(s.empty() || s == "webp:77") << s;
        EXPECT_EQ(shown.back(), "webp:77");
        for (const QString& c : captions) EXPECT_FALSE(c.contains(QString::fromStdString(slow + ":1"))) << c.toStdString();
        EXPECT_TRUE(captions.back().contains("webp:77")) << captions.back().toStdString();
        // And the picture shown is webp:77's.
        auto codec = ReferenceCodecs::Make("webp", nullptr);
        ASSERT_TRUE(codec);
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(Succeeded(codec->Encode(picture->Pixels(), 77, 1, &file)));
        auto decoded = Bitmap::Create(400, 300);
        ASSERT_TRUE(Succeeded(codec->Decode(file.data(), file.size(), 1, decoded->Pixels())));
        EXPECT_EQ(LabPictures::FirstDifference(window.Worker().Result(), decoded->Pixels()), "");
    }
}

// The reference curves are Sweep::Run's points for those codecs at the chart's
// qualities, drawn one line a codec, each in the legend by its name.
TEST_F(ReferenceWindowTest, ReferenceCurvesAreTheSweepsPoints) {
    std::vector<std::string> codecs;
    for (const char* name : {"webp", "j2k"})
        if (Has(name)) codecs.push_back(name);
    if (codecs.empty()) GTEST_SKIP() << "no reference codec in this build";
    ASSERT_TRUE(window.OpenFile(path));
    ReferenceCurves* curves = window.ReferenceCurveRun();
    QSignalSpy done(curves, &ReferenceCurves::finished);
    // Through the menu, as a person would.
    QMenu* menu = nullptr;
    for (QMenu* m : window.findChildren<QMenu*>())
        if (m->title() == "&Reference Curves") menu = m;
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
        if (std::find(codecs.begin(), codecs.end(), a->data().toString().toStdString()) != codecs.end())
            a->setChecked(true);
    EXPECT_EQ(curves->Codecs(), codecs);
    ASSERT_TRUE(done.wait(60000));
    EXPECT_TRUE(done.last().at(0).toBool()) << done.last().at(1).toString().toStdString();

    Sweep::Options options;
    options.dct = false;
    options.wavelet = false;
    options.qualities = ChartPanel::SweepQualities();
    std::vector<std::unique_ptr<ReferenceCodec>> made;
    for (const std::string& name : codecs) {
        made.push_back(ReferenceCodecs::Make(name, nullptr));
        options.references.push_back(made.back().get());
    }
    std::vector<SweepPoint> expected;
    ASSERT_TRUE(Sweep::Run(picture->Pixels(), options, &expected));
    const std::vector<SweepPoint>& got = curves->Points();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].Text());
        EXPECT_EQ(got[i].Text(), expected[i].Text());
        EXPECT_EQ(got[i].rate.coded.bytes, expected[i].rate.coded.bytes);
        EXPECT_EQ(got[i].metrics.psnr, expected[i].metrics.psnr);
        EXPECT_EQ(got[i].metrics.ssimY, expected[i].metrics.ssimY);
    }
    // On the chart, after the lab's own curves, and in its legend.
    const std::vector<RdCurves::Series>& series = window.Charts()->Series();
    for (const std::string& name : codecs) {
        const auto it = std::find_if(series.begin(), series.end(), [&](const auto& s) { return s.codec == name; });
        ASSERT_NE(it, series.end()) << name;
        EXPECT_EQ(it->points.size(), options.qualities.size());
        bool named = false;
        for (QAbstractSeries* s : window.Charts()->RateDistortionView()->chart()->series())
            if (s->name() == QString::fromStdString(name)) named = true;
        EXPECT_TRUE(named) << name;
    }
    // A click on one of their points takes that codec and quality.
    QChartView* view = window.Charts()->RateDistortionView();
    window.resize(1400, 1000);
    window.resizeDocks({window.findChild<QDockWidget*>("chartsDock")}, {640}, Qt::Horizontal);
    QCoreApplication::processEvents();
    const SweepPoint& target = expected[expected.size() - 4];
    const QPointF at = view->chart()->mapToPosition(QPointF(target.rate.coded.bpp, target.metrics.psnr));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(at));
    EXPECT_EQ(window.ControlsReference(), target.reference);
    window.WaitForResult();
    EXPECT_EQ(window.ShownNumbers().reference, target.Text());
    EXPECT_EQ(window.ShownNumbers().rate.coded.bytes, target.rate.coded.bytes);

    // Unchecked, the curves go.
    for (QAction* a : menu->actions()) a->setChecked(false);
    for (const RdCurves::Series& s : window.Charts()->Series())
        EXPECT_TRUE(s.codec == "dct" || s.codec == "wavelet") << s.codec;
}

// The codecs whose curves were drawn are drawn again in the next run.
TEST_F(ReferenceWindowTest, ChosenCurvesAreKeptBetweenRuns) {
    if (!Has("webp")) GTEST_SKIP() << "no webp in this build";
    window.ReferenceCurveRun()->Choose({"webp", "no-such-codec"});
    EXPECT_EQ(window.ReferenceCurveRun()->Codecs(), std::vector<std::string>{"webp"});
    window.close();
    LabWindow again;
    EXPECT_EQ(again.ReferenceCurveRun()->Codecs(), std::vector<std::string>{"webp"});
}

// Cancelling stops the background sweep between two points, and a stopped sweep draws
// nothing; a new picture, or closing the window, stops it too.
TEST_F(ReferenceWindowTest, CancelStopsTheBackgroundSweep) {
    if (!Has("webp")) GTEST_SKIP() << "no webp in this build";
    ASSERT_TRUE(window.OpenFile(path));
    ReferenceCurves* curves = window.ReferenceCurveRun();
    std::atomic<std::size_t> last{0};
    std::atomic<std::size_t> total{0};
    curves->SetPointHook([&](std::size_t done, std::size_t all) {
        last.store(done);
        total.store(all);
        if (done == 2) curves->Cancel();
    });
    QSignalSpy finished(curves, &ReferenceCurves::finished);
    curves->SetCodecs({"webp"});
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.last().at(0).toBool());
    EXPECT_EQ(last.load(), 2u);  // no point after the one it was asked to stop at
    EXPECT_GT(total.load(), 2u);
    EXPECT_TRUE(curves->Points().empty());
    for (const RdCurves::Series& s : window.Charts()->Series()) EXPECT_NE(s.codec, "webp");

    // A new choice does not wait for the sweep under way, which stops by itself and
    // is never shown; the new one is.
    curves->SetPointHook({});
    curves->SetCodecs({"webp"});
    ASSERT_TRUE(curves->Busy());
    curves->SetCodecs({"webp", Has("j2k") ? "j2k" : "webp"});
    finished.clear();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.last().at(0).toBool());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(curves->Points().size(), 2 * ChartPanel::SweepQualities().size());
    while (curves->Busy()) QTest::qWait(5);  // the one left behind has ended too

    // A new picture stops the sweep under way and starts the chosen codecs' again.
    std::atomic<int> points{0};
    curves->SetPointHook([&](std::size_t, std::size_t) { ++points; });
    curves->SetCodecs({"webp"});
    ASSERT_TRUE(window.OpenFile(path));
    window.close();
    EXPECT_FALSE(curves->Busy());
    const int after = points.load();
    QTest::qWait(50);
    EXPECT_EQ(points.load(), after);
}

}  // namespace
