// The two transform commands end to end: the quality dialog, the codec runs and
// what the window shows afterwards.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/Resource.h"
#include "codec/CodecRun.h"
#include "platform/bitmap/BmpReader.h"
#include "tests/view/ViewTestSupport.h"
#include "view/CMozaroView.h"
#include "view/PictureState.h"

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    // Runs before the widget handles the event. Returning false passes the event on, so counting
    // does not suppress the paint.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
    int count = 0;
};

// Copies the codec's three planes end to end, Width() x Height() samples each, so a later run
// cannot change what was recorded.
std::vector<std::int32_t> PlanesOf(const CWaveletCodec& codec) {
    const std::size_t samples = static_cast<std::size_t>(codec.Width()) * static_cast<std::size_t>(codec.Height());
    std::vector<std::int32_t> planes;
    for (int k = 0; k < 3; ++k) planes.insert(planes.end(), codec.Planes()[k], codec.Planes()[k] + samples);
    return planes;
}

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The picture state is global, not part of the view, so anything left over from another
        // test would make this one start with a picture already open.
        ASSERT_FALSE(g_pMemDC || g_pBlockCodec || g_pWaveletCodec);
        m_view = ShowTestView(200, 150);
        m_path = m_dir.filePath(QStringLiteral("picture.bmp"));
        // Not a whole number of blocks, and wider than the window.
        SaveBmp(m_path, MakePicture(229, 117, 11)->Pixels());
    }

    // The view's destructor releases the bitmap and both codecs, which the next SetUp requires.
    void TearDown() override { m_view.reset(); }

    void Open() {
        m_ui.openAnswers.push_back({m_path});
        m_view->OnCommand(ID_FILE_OPEN);
        ASSERT_TRUE(g_pMemDC);
    }

    // Runs a command with the quality typed into its dialog.
    void Run(int command, const QString& typed) {
        m_ui.onModal = TypeQuality(typed);
        m_view->OnCommand(command);
    }

    // paintEvent draws only the picture, so the rest of the viewport keeps the colour it was
    // filled with beforehand.
    QRgb Background() const { return m_view->viewport()->palette().color(m_view->viewport()->backgroundRole()).rgb(); }

    QTemporaryDir m_dir;
    QString m_path;
    ScriptedUi m_ui;
    std::unique_ptr<CMozaroView> m_view;
};

// With nothing opened both codec pointers are null, and RunTransform returns before it builds a
// dialog, so no title is recorded.
TEST_F(TransformTest, WithoutAPictureNeitherCommandAsks) {
    m_view->OnCommand(ID_TRANSFORM_COSINE);
    m_view->OnCommand(ID_TRANSFORM_WAVELET);
    EXPECT_EQ(m_ui.modalTitles.size(), 0u);
    EXPECT_FALSE(g_pMemDC);
}

// The window, after each command returns and before anything else paints, shows
// exactly what the shared codec runs give for the same steps on a copy of the file.
TEST_F(TransformTest, TheWindowShowsWhatTheCodecRunsGiveForTheSameSession) {
    Open();
    // A second load of the same file has its own pixel memory, so the expected runs cannot touch
    // the view's picture.
    BmpReader::Result copy = BmpReader::LoadFile(QFile::encodeName(m_path).toStdString());
    ASSERT_TRUE(copy.bitmap) << copy.status.Message();
    const PixelBuffer& expected = copy.bitmap->Pixels();
    // Both codecs are built before the first step, in the order OnFileOpen uses, because the
    // wavelet codec copies the pixels as loaded. They borrow the pixels of copy, which must
    // outlive them.
    CBlockCodec block(expected);
    CWaveletCodec wavelet(expected);

    // The quality is what the dialog must make of the typed text after reading three characters
    // and clamping: "0050" is cut to "005" and gives 5, an empty text gives 0 and is raised to 1,
    // "1000" is cut to "100", and "7x" stops at the x.
    struct Step {
        int command;
        QString typed;
        std::int32_t quality;
    };
    // Cosine losses build up; a wavelet run replaces them with its own state;
    // quality 100 is the near-lossless case of both.
    const Step steps[] = {
        {ID_TRANSFORM_COSINE, QStringLiteral("50"), 50},   {ID_TRANSFORM_COSINE, QStringLiteral("0050"), 5},
        {ID_TRANSFORM_WAVELET, QStringLiteral("40"), 40},  {ID_TRANSFORM_COSINE, QString(), 1},
        {ID_TRANSFORM_WAVELET, QStringLiteral("40"), 40},  {ID_TRANSFORM_WAVELET, QStringLiteral("1000"), 100},
        {ID_TRANSFORM_COSINE, QStringLiteral("100"), 100}, {ID_TRANSFORM_WAVELET, QStringLiteral("7x"), 7},
    };
    PaintCounter paints(m_view->viewport());
    int stepNumber = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << ++stepNumber);
        const std::vector<std::uint8_t> before = Snapshot(g_pMemDC->Pixels());
        const int paintsBefore = paints.count;
        Run(step.command, step.typed);
        if (step.command == ID_TRANSFORM_COSINE) {
            CodecRun::RunCosine(block, step.quality);
            EXPECT_EQ(g_pBlockCodec->Scale(), CodecRun::ScaleForQuality(step.quality));
        } else {
            CodecRun::RunWavelet(wavelet, step.quality);
            EXPECT_EQ(g_pWaveletCodec->DetailThreshold(), CodecRun::ThresholdForQuality(step.quality));
        }
        // Steps build on the state left by earlier ones, so a mismatch ends the test here instead
        // of carrying on into later steps.
        ASSERT_EQ(Snapshot(g_pMemDC->Pixels()), Snapshot(expected));
        // Equal results would also come out if neither side did anything, so the first step has to
        // alter the pixels.
        if (stepNumber == 1) {
            EXPECT_NE(Snapshot(g_pMemDC->Pixels()), before) << "the codec changed nothing";
        }
        EXPECT_GT(paints.count, paintsBefore) << "no repaint before the command returned";
        // No events are processed between the command and this check, so a merely queued update()
        // would not be enough. The view is never scrolled, hence origin (0, 0).
        ASSERT_EQ(CompareScreen(ScreenOfViewport(*m_view), expected, QPoint(0, 0), Background()), "");
    }
    EXPECT_EQ(m_ui.modalTitles.size(), std::size(steps));
}

TEST_F(TransformTest, ACancelledDialogChangesNothing) {
    Open();
    // One confirmed run of each codec first, so that the values recorded below come from a real
    // transform.
    Run(ID_TRANSFORM_COSINE, QStringLiteral("30"));
    Run(ID_TRANSFORM_WAVELET, QStringLiteral("30"));
    const std::vector<std::uint8_t> pixels = Snapshot(g_pMemDC->Pixels());
    const std::vector<std::int32_t> planes = PlanesOf(*g_pWaveletCodec);
    const float scale = g_pBlockCodec->Scale();
    const float threshold = g_pWaveletCodec->DetailThreshold();

    // Cancelled by the seam, and by Esc in the real dialog.
    m_ui.onModal = nullptr;
    m_view->OnCommand(ID_TRANSFORM_COSINE);
    m_view->OnCommand(ID_TRANSFORM_WAVELET);
    m_ui.onModal = [](QDialog& dialog) {
        // Queued so that Esc arrives once exec() is running its event loop; sent directly, it
        // would be spent before the dialog opens.
        QMetaObject::invokeMethod(
            &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); }, Qt::QueuedConnection);
        return dialog.exec();
    };
    m_view->OnCommand(ID_TRANSFORM_COSINE);
    m_view->OnCommand(ID_TRANSFORM_WAVELET);

    // Two confirmed dialogs, two cancelled by the seam and two by Esc make 6, which shows that the
    // cancelled commands did ask.
    EXPECT_EQ(m_ui.modalTitles.size(), 6u);
    EXPECT_EQ(Snapshot(g_pMemDC->Pixels()), pixels);
    EXPECT_EQ(PlanesOf(*g_pWaveletCodec), planes);
    EXPECT_EQ(g_pBlockCodec->Scale(), scale);
    EXPECT_EQ(g_pWaveletCodec->DetailThreshold(), threshold);
}

TEST_F(TransformTest, AfterAnInitialUpdateTheCommandsStillChangeThePicture) {
    Open();
    // Puts the scrolled size back to 100 x 100 but keeps the bitmap and the codecs, so the
    // transforms still have a picture to work on.
    m_view->OnInitialUpdate();
    QApplication::processEvents();
    const std::vector<std::uint8_t> before = Snapshot(g_pMemDC->Pixels());
    Run(ID_TRANSFORM_COSINE, QStringLiteral("10"));
    EXPECT_NE(Snapshot(g_pMemDC->Pixels()), before);
    // A transform repaints without setting the scroll sizes. The 229 x 117 picture still shows
    // beyond 100 x 100, because OnDraw clips to the bitmap and not to the total size.
    EXPECT_EQ(m_view->TotalSize(), QSize(100, 100));
    EXPECT_EQ(CompareScreen(ScreenOfViewport(*m_view), g_pMemDC->Pixels(), QPoint(0, 0), Background()), "");
}

}  // namespace
