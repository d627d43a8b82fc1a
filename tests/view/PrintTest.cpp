// Printing and print preview: one page, drawn by the view's own drawing, with the
// picture at the page's top-left corner at one printer pixel per picture pixel.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "app/Settings.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/framework/SharedPrinter.h"
#include "tests/view/ViewTestSupport.h"
#include "view/CMozaroView.h"
#include "view/PictureState.h"

namespace {

// The test page: 54 x 54 points with 9-point margins, which at the printer's
// 1200 dpi are 900 x 900 pixels with the printable area starting at (150, 150).
constexpr int kPagePixels = 900;
// A point is 1/72 inch, so 9 points are 9 * 1200 / 72 = 150 pixels, which leaves 900 - 2 * 150 =
// 600 printable pixels each way.
constexpr int kMarginPixels = 150;

// The printer is shared by the whole process, so whatever a test changes on it would reach the
// next one. SetUp therefore keeps its layout, format and file name, and TearDown puts them back.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The picture state is global. A picture left by an earlier test would show up on the
        // pages that are expected to be blank.
        ASSERT_FALSE(g_pMemDC);
        QPrinter& printer = SharedPrinter();
        m_savedLayout = printer.pageLayout();
        m_savedFormat = printer.outputFormat();
        m_savedFile = printer.outputFileName();
        m_pdf = m_dir.filePath(QStringLiteral("page.pdf"));

        m_view = std::make_unique<CMozaroView>();
        m_view->resize(160, 120);
        m_view->show();
        m_view->OnInitialUpdate();
    }

    void TearDown() override {
        m_view.reset();
        QPrinter& printer = SharedPrinter();
        printer.setOutputFormat(m_savedFormat);
        printer.setOutputFileName(m_savedFile);
        // The layout is restored last because a change of output format can bring in another print
        // engine, and the layout is meant for the one that stays.
        printer.setPageLayout(m_savedLayout);
    }

    // Goes through the real open command, with the path queued as the file dialog's answer. The
    // ASSERT at the end leaves only this helper, not the test that called it.
    void OpenPicture(std::int32_t width, std::int32_t height) {
        const QString path = m_dir.filePath(QStringLiteral("picture.bmp"));
        SaveBmp(path, MakePicture(width, height, 21)->Pixels());
        m_ui.openAnswers.push_back({path});
        m_view->OnCommand(ID_FILE_OPEN);
        ASSERT_TRUE(g_pMemDC);
    }

    // What a user does in the print dialog to print into a PDF file.
    std::function<int(QDialog&)> PrintToPdf(int result = QDialog::Accepted) {
        // The printer is set up whatever `result` is, so a rejected dialog differs from an
        // accepted one in its return value alone. The handler uses m_pdf through `this` and must
        // not outlive the fixture.
        return [this, result](QDialog& dialog) {
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            if (print == nullptr) {
                ADD_FAILURE() << "expected the print dialog";
                return int(QDialog::Rejected);
            }
            // The dialog has to work on the shared printer itself: that is the one the tests
            // prepare and TearDown restores.
            EXPECT_EQ(print->printer(), &SharedPrinter());
            QPrinter* printer = print->printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(m_pdf);
            printer->setPageLayout(QPageLayout(QPageSize(QSizeF(54, 54), QPageSize::Point), QPageLayout::Portrait,
                                               QMarginsF(9, 9, 9, 9), QPageLayout::Point));
            return result;
        };
    }

    // The pages of the PDF, rendered at the printer's resolution.
    std::vector<QImage> RenderPdf() {
        // The list is empty when gs is not installed, so callers ask HaveGhostscript() first;
        // otherwise a missing tool would look like a missing page.
        std::vector<QImage> pages;
        const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
        if (gs.isEmpty()) return pages;
        const QString pattern = m_dir.filePath(QStringLiteral("page-%d.ppm"));
        QProcess process;
        // At -r1200 one rendered pixel is one printer pixel, so the 54-point page comes out 900
        // pixels wide and can be compared without scaling. gs replaces %d in the pattern with the
        // page number, counting from 1.
        process.start(gs, {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                           QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=ppmraw"), QStringLiteral("-r1200"),
                           QStringLiteral("-sOutputFile=") + pattern, m_pdf});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // The number of pages is not known beforehand, so files are read from page-1.ppm upwards
        // until a number is missing.
        for (int n = 1;; ++n) {
            const QString file = m_dir.filePath(QStringLiteral("page-%1.ppm").arg(n));
            if (!QFile::exists(file)) break;
            pages.push_back(QImage(file).convertToFormat(QImage::Format_RGB32));
        }
        return pages;
    }

    static bool HaveGhostscript() { return !QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty(); }

    // The page must show the picture at the printable area's corner and white elsewhere.
    void ExpectPageShowsPicture(const QImage& page) {
        // The size comes first because the loops below address every pixel up to (899, 899).
        ASSERT_EQ(page.size(), QSize(kPagePixels, kPagePixels));
        const QImage area =
            page.copy(kMarginPixels, kMarginPixels, kPagePixels - 2 * kMarginPixels, kPagePixels - 2 * kMarginPixels);
        static const PixelBuffer none{};
        // Without a picture an empty buffer is compared, so the whole 600 x 600 area is expected
        // to be white.
        EXPECT_EQ(CompareScreen(area, g_pMemDC ? g_pMemDC->Pixels() : none, QPoint(0, 0), qRgb(255, 255, 255)), "");
        // Nothing in the margins.
        for (int y = 0; y < kPagePixels; ++y) {
            for (int x = 0; x < kPagePixels; ++x) {
                const bool margin = x < kMarginPixels || y < kMarginPixels || x >= kPagePixels - kMarginPixels ||
                                    y >= kPagePixels - kMarginPixels;
                // The margins are columns and rows 0 to 149 and 750 to 899. A picture 700 wide
                // starts at 150 and would reach column 849, so this also proves that it is cut at
                // the printable edge. The mask drops the alpha byte.
                if (margin) {
                    ASSERT_EQ(page.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << ", " << y;
                }
            }
        }
    }

    QTemporaryDir m_dir;
    QString m_pdf;
    // Built together with the fixture, so the script is installed before SetUp makes the view and
    // stays until after TearDown has destroyed it.
    ScriptedUi m_ui;
    std::unique_ptr<CMozaroView> m_view;
    QPageLayout m_savedLayout;
    QPrinter::OutputFormat m_savedFormat = QPrinter::NativeFormat;
    QString m_savedFile;
};

// One page with the picture at the printable area's corner: no picture (a blank page),
// one that fits (the view's scroll position does not move it), one larger than the
// page (cut at its edge).
TEST_F(PrintTest, PrintingToPdfGivesOnePageWithThePictureAtTheCorner) {
    if (!HaveGhostscript()) GTEST_SKIP() << "gs (ghostscript) is needed to look at the printed page";
    struct Case {
        std::int32_t width, height;  // 0: no picture
        int scrollX, scrollY;
    };
    // The blank case has to be first, since nothing in the loop takes a picture away again. 301 x
    // 203 is larger than the 160 x 120 view, so there is something to scroll; 700 x 650 exceeds
    // the 600 printable pixels both ways.
    const Case cases[] = {{0, 0, 0, 0}, {301, 203, 90, 60}, {700, 650, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        if (c.width > 0) OpenPicture(c.width, c.height);
        m_view->horizontalScrollBar()->setValue(c.scrollX);
        m_view->verticalScrollBar()->setValue(c.scrollY);
        // Without this, a print that writes nothing could pass on the PDF of the case before.
        QFile::remove(m_pdf);
        m_ui.onModal = PrintToPdf();
        m_view->OnCommand(ID_FILE_PRINT);
        const std::vector<QImage> pages = RenderPdf();
        ASSERT_EQ(pages.size(), 1u);
        ExpectPageShowsPicture(pages.front());
    }
    EXPECT_EQ(m_ui.modalTitles.size(), std::size(cases));  // the print dialog, once for each
}

TEST_F(PrintTest, CancellingThePrintDialogPrintsNothing) {
    OpenPicture(40, 30);
    m_ui.onModal = PrintToPdf(QDialog::Rejected);
    m_view->OnCommand(ID_FILE_PRINT);
    EXPECT_EQ(m_ui.modalTitles.size(), 1u);
    // The handler has already given the printer this file name, so the file is absent only because
    // the rejected result was respected.
    EXPECT_FALSE(QFile::exists(m_pdf));
}

TEST_F(PrintTest, DirectPrintingAsksOnlyWhileThereIsNowhereToPrint) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a real printer is installed";
    OpenPicture(40, 30);
    // With no printer installed and no file name set, the printer has no destination, which is the
    // state in which direct printing must ask.
    SharedPrinter().setOutputFileName(QString());
    m_ui.onModal = PrintToPdf();
    m_view->OnCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(m_ui.modalTitles.size(), 1u);
    ASSERT_TRUE(QFile::exists(m_pdf));

    // Now the printer has a file to go to: the next direct print does not ask.
    ASSERT_TRUE(QFile::remove(m_pdf));
    // The handler is still in place and would answer a second dialog, so the unchanged title count
    // below is what shows that none was run. The file was removed first so that its return proves
    // a new print.
    m_view->OnCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(m_ui.modalTitles.size(), 1u);
    EXPECT_TRUE(QFile::exists(m_pdf));
    if (HaveGhostscript()) {
        const std::vector<QImage> pages = RenderPdf();
        ASSERT_EQ(pages.size(), 1u);
        ExpectPageShowsPicture(pages.front());
    }
}

// What the preview dialog showed when it ran.
struct PreviewSeen {
    // The page count and view mode start at values that no test expects, so a preview that was
    // never looked at cannot pass for a good one.
    int pages = -1;
    QPrintPreviewWidget::ViewMode mode = QPrintPreviewWidget::AllPagesView;
    bool facingChecked = false;
    QImage image;
};

// `switchTo` is the object name of a tool bar action to trigger, or null to look only. `seen` is
// written while the dialog runs, so it must live until the command that opens the preview returns.
std::function<int(QDialog&)> LookAtPreview(PreviewSeen* seen, const char* switchTo) {
    return [seen, switchTo](QDialog& dialog) {
        if (qobject_cast<QPrintPreviewDialog*>(&dialog) == nullptr) {
            ADD_FAILURE() << "expected the print preview";
            return int(QDialog::Rejected);
        }
        dialog.resize(700, 900);
        dialog.show();
        // The dialog is shown without exec(), so its pending events are run here to let it lay out
        // and paint before it is read.
        QApplication::processEvents();
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        if (preview == nullptr) {
            ADD_FAILURE() << "no preview widget";
            return int(QDialog::Rejected);
        }
        seen->pages = preview->pageCount();
        seen->mode = preview->viewMode();
        if (auto* facing = dialog.findChild<QAction*>(QStringLiteral("facingModeAction")))
            seen->facingChecked = facing->isChecked();
        // Only the preview widget is grabbed, which keeps the colours of the dialog's tool bar out
        // of the searches for paper and picture.
        seen->image = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The switch comes after everything is recorded, so `seen` holds how the dialog opened and
        // the new choice can show only in the settings and the next preview.
        if (switchTo != nullptr) {
            if (auto* action = dialog.findChild<QAction*>(QString::fromLatin1(switchTo))) action->trigger();
        }
        dialog.close();
        return dialog.result();
    };
}

// The bounding box of the pixels for which `match` holds.
template <typename Match>
QRect Find(const QImage& image, Match match) {
    // Starts as a null rectangle, which uniting ignores, so no match gives an empty result.
    // Matches at (3, 5) and (7, 6) give left 3, top 5, width 5 and height 2.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y))) box |= QRect(x, y, 1, 1);

    return box;
}

TEST_F(PrintTest, PreviewShowsOnePageWithThePictureAtItsCorner) {
    // A plain picture the size of a quarter page, so that it shows at preview scale.
    std::unique_ptr<Bitmap> picture = Bitmap::Create(2400, 3000);
    ASSERT_TRUE(picture);
    const PixelBuffer& pixels = picture->Pixels();
    for (std::int32_t y = 0; y < pixels.height; ++y)
        for (std::int32_t x = 0; x < pixels.width; ++x) pixels.Pixel(x, y)[2] = 255;  // red
    const QString path = m_dir.filePath(QStringLiteral("red.bmp"));
    SaveBmp(path, pixels);
    m_ui.openAnswers.push_back({path});
    m_view->OnCommand(ID_FILE_OPEN);
    ASSERT_TRUE(g_pMemDC);

    QPrinter& printer = SharedPrinter();
    // The paper is fixed here because the expected proportions below are worked out for A4 with 10
    // mm margins.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
    PreviewSeen seen;
    m_ui.onModal = LookAtPreview(&seen, nullptr);
    m_view->OnCommand(ID_FILE_PRINT_PREVIEW);
    ASSERT_EQ(m_ui.modalTitles.size(), 1u);
    EXPECT_EQ(seen.pages, 1);

    // The preview is scaled down, which can blend colours at the edges, so both searches use wide
    // colour bounds instead of exact values.
    const QRect red = Find(seen.image, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; });
    const QRect paper = Find(seen.image, [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; });
    ASSERT_FALSE(red.isEmpty()) << "the picture is not on the page";
    ASSERT_FALSE(paper.isEmpty());
    // Red pixels do not count as paper, so the two boxes are joined to get the full page even
    // where the picture covers it.
    const QRect page = paper | red;
    // 2400 x 3000 printer pixels at 1200 dpi: 2 x 2.5 inches of the 8.27 x 11.69 inch
    // page, starting at the 10 mm margin.
    EXPECT_NEAR(double(red.width()) / page.width(), 2.0 / 8.27, 0.02);
    // Sizes are compared as shares of the page, which makes the check independent of the preview's
    // zoom: 3000 / 1200 = 2.5 inches of 11.69 is about 0.214.
    EXPECT_NEAR(double(red.height()) / page.height(), 2.5 / 11.69, 0.02);
    // 10 mm of 210 is about 0.048. A picture placed at the paper's edge instead of the margin
    // would give 0, well outside the tolerance of 0.01.
    EXPECT_NEAR(double(red.left() - page.left()) / page.width(), 10 / 210.0, 0.01);
    EXPECT_NEAR(double(red.top() - page.top()) / page.height(), 10 / 297.0, 0.01);
}

TEST_F(PrintTest, PreviewWithoutAPictureIsAnEmptyPage) {
    PreviewSeen seen;
    m_ui.onModal = LookAtPreview(&seen, nullptr);
    m_view->OnCommand(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(seen.pages, 1);
    const QRect paper = Find(seen.image, [](QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; });
    ASSERT_FALSE(paper.isEmpty());
    // The page is one white rectangle: nothing drawn on it.
    const QImage inside = seen.image.copy(paper.adjusted(2, 2, -2, -2));
    // The box is drawn in by 2 pixels on each side so that the page's outline does not count as
    // something drawn on it.
    EXPECT_TRUE(Find(inside, [](QRgb c) { return (c & 0xFFFFFF) != 0xFFFFFF; }).isEmpty());
}

TEST_F(PrintTest, PreviewKeepsTheOneOrTwoPageChoice) {
    // Starts from no stored choice, so the first preview shows the default. The three previews
    // then go from one page to two and back, each opening with what the one before it left in the
    // settings.
    QSettings().remove(Settings::kPreviewPages);
    PreviewSeen first;
    m_ui.onModal = LookAtPreview(&first, "facingModeAction");
    m_view->OnCommand(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(first.mode, QPrintPreviewWidget::SinglePageView);
    EXPECT_EQ(QSettings().value(Settings::kPreviewPages).toInt(), 2);

    PreviewSeen second;
    m_ui.onModal = LookAtPreview(&second, "singleModeAction");
    m_view->OnCommand(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(second.mode, QPrintPreviewWidget::FacingPagesView);
    // The view mode and the checked button are separate states of the dialog, so restoring one
    // does not prove the other.
    EXPECT_TRUE(second.facingChecked) << "the tool buttons do not show the two-page choice";
    EXPECT_EQ(QSettings().value(Settings::kPreviewPages).toInt(), 1);

    PreviewSeen third;
    m_ui.onModal = LookAtPreview(&third, nullptr);
    m_view->OnCommand(ID_FILE_PRINT_PREVIEW);
    // The second preview opened with two pages, so a single page here shows that switching back
    // was stored as well.
    EXPECT_EQ(third.mode, QPrintPreviewWidget::SinglePageView);
}

}  // namespace
