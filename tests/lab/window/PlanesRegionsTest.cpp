/*
 * Drives a real lab window over a generated picture and checks what it draws and prints against
 * values worked out again from the same two pixel buffers. The fixture opens the picture, codes it
 * with a cosine step at quality 30 and waits; each test then reads the original from picture and
 * the result from the window's worker. A change of controls needs WaitForResult before the result
 * or anything measured from it is read. View points count rows from the top while the buffers
 * count from the bottom, so the tests flip y between the two.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>

#include "adapters/libjxl/JxlButteraugli.h"
#include "lab/BlockGrid.h"
#include "lab/HeatMap.h"
#include "lab/PlanePicture.h"
#include "lab/coding/CodedFile.h"
#include "lab/session/BlockCodedBits.h"
#include "lab/window/BlockMapView.h"
#include "lab/window/LabWindow.h"
#include "lab/window/RegionPanel.h"
#include "tests/lab/session/LabPictures.h"
#include "tests/lab/window/LabWindowFixture.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestApplication.h"

namespace {

using Codec = LabStep::Codec;
using Plane = PlanePicture::Plane;

// The first difference between two pictures of one size, or "".
std::string FirstDifference(const PixelBuffer& a, const PixelBuffer& b) {
    return LabPictures::FirstDifference(a, b);
}

class PlanesRegionsTest : public LabWindowFixture {
protected:
    // Neither side is a multiple of 8: 150 is 18 blocks and 6 pixels, 97 is 12 blocks and 1 pixel,
    // so the block maps are tested with partial blocks at the edges.
    void SetUp() override {
        // A fatal failure inside a helper only returns from that helper. The wrapper makes it end
        // SetUp too, before a file that was never written is opened.
        ASSERT_NO_FATAL_FAILURE(ShowWindowOverPicture(150, 97, 5, 900, 600));
        ASSERT_TRUE(window.OpenFile(path));
        window.SetControls({Codec::Cosine, 30});
        window.WaitForResult();
    }

    // What the view draws at a widget point, as the screen shows it.
    QColor DrawnAt(QPoint at) { return window.View()->grab().toImage().pixelColor(at); }
};

}  // namespace

// Each plane shows the original and the result in grey, the plane's values rounded, and
// their difference in false colour with its key; the readout gives both values.
TEST_F(PlanesRegionsTest, PlanesShowGreyPicturesAndTheirDifference) {
    CompareView* view = window.View();
    // In this mode one picture fills the view at a time and SetShowsOriginal picks which, so a
    // single widget point can sample both.
    view->SetMode(CompareView::Mode::Flicker);
    view->SetZoom(4.0);
    const QPoint at(view->width() / 2, view->height() / 2);
    const QPoint pixel = view->PixelAt(at);
    ASSERT_GE(pixel.x(), 0);
    // The flip for a height of 97: view row 0 is buffer row 96, view row 96 is buffer row 0.
    const int y = 96 - pixel.y();
    const std::uint8_t* a = picture->Pixels().Pixel(pixel.x(), y);
    // Both pointers are used to the end of the test, which relies on the controls staying as SetUp
    // left them.
    const std::uint8_t* b = window.Worker().Result().Pixel(pixel.x(), y);
    auto* show = window.findChild<QComboBox*>("showBox");
    ASSERT_NE(show, nullptr);
    for (Plane plane : {Plane::R, Plane::G, Plane::B, Plane::Y, Plane::Cr, Plane::Cb, Plane::CodecY, Plane::CodecCr}) {
        SCOPED_TRACE(static_cast<int>(plane));
        QAction* action = ActionNamed(window, PlaneView::Name(plane));
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_EQ(window.ShownPlane(), plane);
        // Back to the pictures themselves, since the round before left the box on a difference
        // entry.
        show->setCurrentIndex(0);
        for (bool original : {true, false}) {
            view->SetShowsOriginal(original);
            // The offset belongs to the drawing only; the readout checked below gives the plane's
            // value without it.
            const double v = PlanePicture::Value(plane, original ? a : b) + PlanePicture::GreyOffset(plane);
            // Rounds half up, then clamps to a byte: 127.5 gives 128, -3.2 gives 0 and 260 gives
            // 255.
            const int grey = static_cast<int>(std::min(255.0, std::max(0.0, std::floor(v + 0.5))));
            EXPECT_EQ(DrawnAt(at), QColor(grey, grey, grey)) << original;
        }
        // The cursor may already rest on this point from the round before, and a move to the same
        // place need not raise an event. Stepping aside first makes the next move a real one, so
        // the readout is refreshed for the new plane.
        QTest::mouseMove(view, at + QPoint(1, 0));
        QTest::mouseMove(view, at);
        EXPECT_TRUE(window.PixelText().contains(QStringLiteral("%1: original %2, result %3")
                                                    .arg(PlaneView::Name(plane))
                                                    .arg(PlanePicture::Value(plane, a), 0, 'f', 2)
                                                    .arg(PlanePicture::Value(plane, b), 0, 'f', 2)))
            << window.PixelText().toStdString();

        // Either difference entry shows the plane's |difference| in its false colour.
        show->setCurrentIndex(1);
        view->SetShowsOriginal(false);
        // Taken from the unrounded values, not from the greys: 100.4 against 97.9 is 2.5, though
        // the greys 100 and 98 differ by 2.
        const double d = std::abs(PlanePicture::Value(plane, a) - PlanePicture::Value(plane, b));
        std::uint8_t bgr[3];
        HeatMap::Colour(static_cast<float>(d), PlanePicture::kDifferenceScale, bgr);
        // Colour writes blue first and QColor takes red first, hence the reversed indices.
        EXPECT_EQ(DrawnAt(at), QColor(bgr[2], bgr[1], bgr[0])) << d;
        ASSERT_NE(window.ShownMap(), nullptr);
        ASSERT_TRUE(view->GetKey());
        // The same top is expected for each plane, so colours can be compared from one plane to
        // another.
        EXPECT_EQ(view->GetKey()->stops.back(), 16.0);
        EXPECT_TRUE(view->GetKey()->title.contains(PlaneView::Name(plane)));
    }
    // RGB shows the pictures themselves again.
    ActionNamed(window, PlaneView::Name(Plane::Rgb))->trigger();
    show->setCurrentIndex(0);
    view->SetShowsOriginal(true);
    EXPECT_EQ(DrawnAt(at), QColor(a[2], a[1], a[0]));
    EXPECT_FALSE(view->GetKey());
}

// A Shift+drag outlines a region whose numbers are mozaro-cli --compare's for the two
// pictures cropped to it, the metrics too small for it n/a.
TEST_F(PlanesRegionsTest, RegionNumbersAreTheCommandLinesOfTheCrops) {
    QAction* ssimulacra2 = ActionNamed(window, "&SSIMULACRA 2.1");
    ASSERT_NE(ssimulacra2, nullptr);
    ssimulacra2->setChecked(true);
    window.WaitForResult();
    CompareView* view = window.View();
    view->SetZoom(4.0);  // wider than the view: a plain drag would pan
    ASSERT_GT(150 * 4, view->width());
    // Offsets from the view's centre, in widget pixels. At zoom 4 the first drag spans about 25 by
    // 22 picture pixels, enough for SSIM; the second spans only 2 or 3 each way, below the 11 by
    // 11 it needs.
    const struct {
        QPoint from, to;
        bool ssim;
    } drags[] = {{{-60, -40}, {40, 50}, true}, {{0, 0}, {10, 8}, false}};
    const QPoint centre(view->width() / 2, view->height() / 2);
    for (auto drag : drags) {
        drag.from += centre;
        drag.to += centre;
        const QPoint p0 = view->PixelAt(drag.from);
        const QPoint p1 = view->PixelAt(drag.to);
        ASSERT_TRUE(p0.x() >= 0 && p1.x() >= 0);
        const QPointF offset = view->Offset();
        QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, drag.from);
        QTest::mouseMove(view, (drag.from + drag.to) / 2);
        QTest::mouseMove(view, drag.to);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, drag.to);
        EXPECT_EQ(view->Offset(), offset);  // a region drag does not pan
        const RegionCoding::Rect r = window.Region();
        ASSERT_EQ(r.x, p0.x());
        // Both end pixels belong to the region, hence the + 1: a drag from column 62 to column 87
        // is 26 wide.
        ASSERT_EQ(r.w, p1.x() - p0.x() + 1);
        ASSERT_EQ(r.h, p1.y() - p0.y() + 1);
        // The drag runs downwards, so its end is the region's lowest row on screen and its first
        // row in memory: p1.y() of 60 gives y 36.
        ASSERT_EQ(r.y, 97 - 1 - p1.y());  // memory rows from the bottom
        EXPECT_EQ(view->Region(), r);

        // The crops as files, compared by the command line.
        const RegionMetrics::Rect rect{r.x, r.y, r.w, r.h};
        const auto a = RegionMetrics::Crop(picture->Pixels(), rect);
        const auto b = RegionMetrics::Crop(window.Worker().Result(), rect);
        ASSERT_TRUE(a && b);
        const QString fa = dir.filePath("a.bmp"), fb = dir.filePath("b.bmp"), json = dir.filePath("m.json");
        ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(fa.toStdString(), a->Pixels())));
        ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(fb.toStdString(), b->Pixels())));
        const std::string command = std::string(MOZARO_CLI_PATH) + " --compare " + fa.toStdString() + " " +
                                    fb.toStdString() + " --metrics=psnr,ssim,ssimulacra2 --json=" + json.toStdString() +
                                    " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        QFile file(json);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Reads one number out of the JSON text. A missing key and a null both come back empty,
        // which equals a metric the panel has no value for. The quotes in the pattern keep a key
        // from matching inside a longer one. The values are compared exactly, so the file must
        // hold enough digits to read back the same double.
        auto number = [&text](const char* key) -> std::optional<double> {
            const QRegularExpression re(QStringLiteral("\"%1\": ([^,}]+)").arg(QLatin1String(key)));
            const QRegularExpressionMatch m = re.match(text);
            if (!m.hasMatch() || m.captured(1) == "null") return std::nullopt;
            return std::strtod(m.captured(1).toLatin1().constData(), nullptr);
        };
        const std::optional<Metrics>& shown = window.Regions()->Shown();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->psnr, number("psnr_db")) << text.toStdString();
        EXPECT_EQ(shown->psnrY, number("psnr_y_db"));
        EXPECT_EQ(shown->mse, number("mse"));
        EXPECT_EQ(shown->ssimY, number("ssim_y"));
        EXPECT_EQ(shown->ssimulacra2, number("ssimulacra2"));
        EXPECT_EQ(shown->ssimY.has_value(), drag.ssim);
        const QString panel = window.Regions()->Text();
        EXPECT_TRUE(panel.contains(QStringLiteral("%1 × %2").arg(r.w).arg(r.h))) << panel.toStdString();
        if (!drag.ssim) {
            EXPECT_TRUE(panel.contains("n/a (below 11 × 11)")) << panel.toStdString();
        }
    }
    // A new result measures the region again; Clear Region drops it.
    window.SetControls({Codec::Wavelet, 40});
    window.WaitForResult();
    // The region outlives the change of codec; only its numbers are expected to be new.
    const RegionCoding::Rect r = window.Region();
    EXPECT_EQ(window.Regions()->Shown()->psnr,
              RegionMetrics::Measure(picture->Pixels(), window.Worker().Result(), {r.x, r.y, r.w, r.h}).psnr);
    QTest::mouseClick(window.findChild<QPushButton*>("clearRegion"), Qt::LeftButton);
    EXPECT_TRUE(window.Region().Empty());
    EXPECT_FALSE(window.Regions()->Shown());
}

// The per-block maps: each block's MSE, and each block's bits in the coded file the
// window exports, drawn in their scales' colours; the readout names the block's value.
TEST_F(PlanesRegionsTest, BlockMapsAreEachBlocksErrorAndBits) {
    auto* show = window.findChild<QComboBox*>("showBox");
    ASSERT_NE(show, nullptr);
    auto drawn = std::make_unique<Bitmap>(150, 97);
    show->setCurrentIndex(6);
    ASSERT_NE(window.ShownMap(), nullptr);
    // Worked out from the pixels here, so that the window's map is not checked against itself.
    const BlockGrid error = BlockGrid::MeanSquaredError(picture->Pixels(), window.Worker().Result());
    HeatMap::Draw(error.PixelValues(), BlockMapView::kErrorScale, drawn->Pixels());
    EXPECT_EQ(FirstDifference(*window.ShownMap(), drawn->Pixels()), "");
    ASSERT_TRUE(window.View()->GetKey());

    CompareView* view = window.View();
    view->SetZoom(4.0);
    const QPoint at(view->width() / 3, view->height() / 2);
    const QPoint pixel = view->PixelAt(at);
    ASSERT_GE(pixel.x(), 0);
    QTest::mouseMove(view, at + QPoint(1, 0));
    QTest::mouseMove(view, at);
    // Blocks are 8 by 8, counted from the left and from the bottom row in memory: view pixel (75,
    // 40) is in column 75 / 8 = 9 and row (96 - 40) / 8 = 7.
    const int j = pixel.x() / 8, i = (96 - pixel.y()) / 8;
    EXPECT_TRUE(window.PixelText().contains(
        QStringLiteral("block %1, %2: MSE %3").arg(j).arg(i).arg(error.At(j, i), 0, 'f', 2)))
        << window.PixelText().toStdString();

    show->setCurrentIndex(7);
    ASSERT_NE(window.ShownMap(), nullptr);
    // The quality must be the one SetUp gave the window, or the two maps would count different
    // codings.
    const BlockGrid bits = BlockCodedBits::Huffman(picture->Pixels(), 30, 1);
    HeatMap::Draw(bits.PixelValues(), BlockMapView::kBitsScale, drawn->Pixels());
    EXPECT_EQ(FirstDifference(*window.ShownMap(), drawn->Pixels()), "");
    QTest::mouseMove(view, at + QPoint(1, 0));
    QTest::mouseMove(view, at);
    EXPECT_TRUE(window.PixelText().contains(
        QStringLiteral("block %1, %2: %3 bits").arg(j).arg(i).arg(bits.At(j, i), 0, 'f', 0)))
        << window.PixelText().toStdString();
    // The blocks' bits are the exported file's but for its header, tables and fill.
    const QString coded = dir.filePath("out.mzc");
    ASSERT_TRUE(Succeeded(window.ExportCoded(coded, CodedFile::Coder::Huffman)));
    double sum = 0;
    for (double v : bits.Values()) sum += v;
    const qint64 size = QFileInfo(coded).size();
    // Bounds the file from both sides: what is not block data must take more than 0 and less than
    // 600 bytes. With 40000 bits, or 5000 bytes, in the blocks, a size from 5001 to 5599 passes.
    EXPECT_LT(sum / 8, size);
    EXPECT_GT(sum / 8, size - 600);

    // A wavelet step has no blocks: the result is shown, and the status bar says why.
    window.SetControls({Codec::Wavelet, 40});
    window.WaitForResult();
    // The box still stands on the bits entry, so the missing map comes from the change of codec
    // alone.
    EXPECT_EQ(window.ShownMap(), nullptr);
    EXPECT_TRUE(window.statusBar()->currentMessage().startsWith("No coded bits")) << window.statusBar()->currentMessage().toStdString();
}
