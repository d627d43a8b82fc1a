#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <tuple>
#include <vector>

#include "adapters/codecs/ReferenceCodecs.h"
#include "lab/Metrics.h"
#include "lab/window/CompareView.h"
#include "lab/window/LabWindow.h"
#include "lab/window/PaneGrid.h"
#include "lab/window/PanesPanel.h"
#include "lab/window/ReferenceChoice.h"
#include "platform/bitmap/BmpWriter.h"
#include "tests/lab/session/LabPictures.h"
#include "tests/lab/window/LabWindowFixture.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestApplication.h"

namespace {

using Codec = LabStep::Codec;

class PanesTest : public LabWindowFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShowWindowOverPicture(150, 97, 5, 1400, 900));
        ASSERT_TRUE(window.OpenFile(path));
        window.WaitForResult();
    }
};

// Four panes, each of its own step: one zoom and one place for all (the wheel on one
// pane, or the grid's scroll bar, moves every pane), and the pixels painted in each
// pane are mozaro-cli's result of that pane's step.
TEST_F(PanesTest, FourPanesShareZoomAndPlaceAndShowTheirStepsResults) {
    const std::vector<LabStep> steps = {{Codec::Cosine, 30}, {Codec::Wavelet, 30}, {Codec::Cosine, 80}, {Codec::Wavelet, 8}};
    window.SetPaneCount(4);
    PanesPanel* panes = window.Panes();
    PaneGrid* grid = panes->Grid();
    ASSERT_EQ(grid->Count(), 4);
    for (int i = 0; i < 4; ++i) panes->SetStep(i, steps[static_cast<std::size_t>(i)]);
    panes->Wait();

    // View > Zoom In works the panes while they show.
    const double fit = grid->View(3)->Zoom();
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == "Zoom &In") a->trigger();
    EXPECT_GT(grid->View(3)->Zoom(), fit);
    grid->View(2)->SetZoom(6.0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(grid->View(i)->Zoom(), 6.0) << i;
    QWheelEvent wheel(QPointF(40, 40), grid->View(3)->mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(-120, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->View(3), &wheel);
    const QPointF moved = grid->View(0)->Offset();
    EXPECT_GT(moved.x(), 0);
    EXPECT_GT(moved.y(), 0);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(grid->View(i)->Offset(), moved) << i;
    QScrollBar* bar = grid->VerticalBar();
    ASSERT_TRUE(bar->isVisible() && bar->isEnabled());
    EXPECT_EQ(bar->value(), static_cast<int>(moved.y() * 6));
    bar->setValue(bar->value() - 30);
    EXPECT_DOUBLE_EQ(grid->View(1)->Offset().y(), moved.y() - 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(grid->View(i)->Offset(), grid->View(1)->Offset()) << i;

    for (int i = 0; i < 4; ++i) {
        const LabStep& step = steps[static_cast<std::size_t>(i)];
        SCOPED_TRACE(step.Text());
        CompareView* view = grid->View(i);
        EXPECT_EQ(view->RightLabel(), QString::fromStdString(step.Text()));
        auto expected = LabPictures::CliResult(picture->Pixels(), {step});
        ASSERT_TRUE(expected);
        const Metrics m = Metrics::Measure(picture->Pixels(), expected->Pixels(), 0, MetricChoice{});
        EXPECT_TRUE(view->Note().contains(QStringLiteral("PSNR %1 dB").arg(m.psnr, 0, 'f', 2)))
            << view->Note().toStdString();
        EXPECT_TRUE(view->Note().contains("bpp")) << view->Note().toStdString();
        // The lower part of the pane, below its caption and numbers, read off the
        // painted widget.
        const QImage shot = view->grab().toImage();
        int compared = 0;
        int differing = 0;
        for (int y = view->height() / 3; y < view->height() - 4; y += 5)
            for (int x = 4; x < view->width() - 4; x += 7) {
                const QPoint p = view->PixelAt(QPointF(x, y));
                if (p.x() < 0) continue;
                const std::uint8_t* want = expected->Pixels().Pixel(p.x(), expected->Height() - 1 - p.y());
                const QRgb got = shot.pixel(x, y);
                ++compared;
                if (qRed(got) != want[2] || qGreen(got) != want[1] || qBlue(got) != want[0]) ++differing;
            }
        EXPECT_GT(compared, 500);
        EXPECT_EQ(differing, 0);
    }
}

// The automatic flicker shows the original, then each pane's result, in order, over
// and over; Space steps it by hand.
TEST_F(PanesTest, AutoFlickerCyclesThroughTheOriginalAndEveryPane) {
    window.SetPaneCount(3);
    PanesPanel* panes = window.Panes();
    PaneGrid* grid = panes->Grid();
    panes->Wait();
    std::vector<std::tuple<int, bool, QString>> shown;
    QObject::connect(grid, &PaneGrid::frameShown, grid, [&](int frame) {
        shown.emplace_back(frame, grid->View(0)->ShowsOriginal(), grid->View(0)->RightLabel());
    });
    window.SetAutoFlicker(15);
    EXPECT_TRUE(grid->Flickering());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 10; }, 10000));
    window.SetAutoFlicker(0);
    ASSERT_GE(shown.size(), 10u);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const auto& [frame, original, label] = shown[k];
        if (k > 0) {
            EXPECT_EQ(frame, (std::get<0>(shown[k - 1]) + 1) % 4) << k;
        }
        EXPECT_EQ(original, frame == 0) << k;
        if (frame > 0) {
            EXPECT_EQ(label, QString::fromStdString(panes->Step(frame - 1).Text())) << k;
        }
    }
    const std::size_t before = shown.size();
    QTest::qWait(60);
    EXPECT_EQ(shown.size(), before);  // stopped
    const int frame = grid->Frame();
    QTest::keyClick(grid->View(0), Qt::Key_Space);
    EXPECT_EQ(grid->Frame(), (frame + 1) % 4);

    // One pane: the compare view's original and result in turn.
    window.SetPaneCount(1);
    window.SetAutoFlicker(15);
    EXPECT_EQ(window.View()->GetMode(), CompareView::Mode::Flicker);
    for (bool original : {true, false, true})
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.View()->ShowsOriginal() == original; }, 10000)) << original;
    window.SetAutoFlicker(0);
}

// Each pane's codec grid is its step's: 8 x 8 blocks, 16 x 16 wavelet tiles.
TEST_F(PanesTest, EachPaneDrawsItsOwnCodecsGrid) {
    window.SetPaneCount(2);
    PanesPanel* panes = window.Panes();
    panes->SetStep(0, {Codec::Cosine, 40});
    panes->SetStep(1, {Codec::Wavelet, 40});
    panes->Wait();
    PaneGrid* grid = panes->Grid();
    grid->View(0)->SetZoom(2.0);  // lines 16 and 32 screen pixels apart: both drawn
    std::vector<QImage> plain;
    for (int pane = 0; pane < 2; ++pane) plain.push_back(grid->View(pane)->grab().toImage());
    grid->SetGrid(true);
    for (int pane = 0; pane < 2; ++pane) {
        SCOPED_TRACE(pane);
        CompareView* view = grid->View(pane);
        const QImage lined = view->grab().toImage();
        const int unit = pane == 0 ? 8 : 16;
        // The screen columns the grid changed, along a screen row inside a picture row
        // (clear of the rows' lines): each is the first of a picture column that
        // starts a unit.
        int y = view->height() / 2;
        while (view->PixelAt(QPointF(view->width() / 2, y - 1)).y() != view->PixelAt(QPointF(view->width() / 2, y)).y())
            ++y;
        std::vector<int> columns;
        for (int x = 4; x < view->width() - 4; ++x)
            if (lined.pixel(x, y) != plain[static_cast<std::size_t>(pane)].pixel(x, y)) {
                const QPoint p = view->PixelAt(QPointF(x + 0.5, y));
                ASSERT_GE(p.x(), 0);
                EXPECT_EQ(p.x() % unit, 0) << "x " << x << ", column " << p.x();
                columns.push_back(p.x());
            }
        EXPECT_GE(columns.size(), 3u);
    }
}

// A pane may show a reference codec's result: the window's own live result of that
// codec (itself mozaro-cli --code's), with the coded file's bits per pixel.
TEST_F(PanesTest, APaneShowsAReferenceCodecsResult) {
    std::string name;
    for (const char* known : {"jpeg", "webp", "j2k"})
        if (name.empty() && ReferenceCodecs::Make(known, nullptr)) name = known;
    if (name.empty()) GTEST_SKIP() << "no reference codec in this build";
    QComboBox* codecs = nullptr;
    for (QComboBox* box : window.findChildren<QComboBox*>())
        if (box->count() > 2 && box->itemText(0).startsWith("DCT (")) codecs = box;
    ASSERT_NE(codecs, nullptr);
    window.SetControls({Codec::Cosine, 35});
    ASSERT_TRUE(ReferenceChoice::Choose(codecs, name));
    window.WaitForResult();
    auto expected = LabPictures::Copy(window.Worker().Result());
    const LabMeasures::Numbers live = window.ShownNumbers();
    ASSERT_TRUE(live.rate.coded.available);

    window.SetPaneCount(2);
    PanesPanel* panes = window.Panes();
    ASSERT_TRUE(panes->SetReference(1, name, 35));
    panes->Wait();
    const PaneContent& content = panes->Grid()->Content(1);
    ASSERT_TRUE(content.picture) << content.caption.toStdString();
    EXPECT_EQ(LabPictures::FirstDifference(content.picture->Pixels(), expected->Pixels()), "");
    EXPECT_EQ(content.caption, QString::fromStdString(name + ":35"));
    EXPECT_EQ(panes->StepText(1), name + ":35");
    EXPECT_TRUE(content.numbers.startsWith(QStringLiteral("%1 bpp").arg(live.rate.coded.bpp, 0, 'f', 3)))
        << content.numbers.toStdString();
    EXPECT_TRUE(content.numbers.contains(QStringLiteral("PSNR %1 dB").arg(live.metrics.psnr, 0, 'f', 2)));
}

}  // namespace
