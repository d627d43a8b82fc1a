#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QScatterSeries>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QValueAxis>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLabel>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adapters/libjpeg/JpegCodec.h"
#include "adapters/libjxl/JxlButteraugli.h"
#include "adapters/libpng/PngReader.h"
#include "adapters/pictures/PictureFile.h"
#include "codec/block/CBlockCodec.h"
#include "codec/block/ColourConversion.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "lab/DiffPicture.h"
#include "lab/HeatMap.h"
#include "lab/Metrics.h"
#include "lab/StepProbe.h"
#include "lab/coding/CodedFile.h"
#include "lab/session/BlockInspection.h"
#include "lab/session/LabSession.h"
#include "lab/session/TileInspection.h"
#include "lab/window/ChartPanel.h"
#include "lab/window/InspectorPanel.h"
#include "lab/window/LabPictureFile.h"
#include "lab/window/LabTranslations.h"
#include "lab/window/LabWindow.h"
#include "lab/window/PanesPanel.h"
#include "tests/lab/session/LabPictures.h"
#include "tests/lab/window/LabWindowFixture.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestApplication.h"

namespace {

using Codec = LabStep::Codec;

class LabWindowTest : public LabWindowFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(ShowWindowOverPicture(150, 97, 11)); }

    // The window's result once it is done.
    const PixelBuffer& Result() {
        window.WaitForResult();
        return window.Worker().Result();
    }
};

// Moving the controls, applying, undoing and redoing, as a person would; after each
// move the shown result is mozaro-cli's for the steps in force plus the live step.
TEST_F(LabWindowTest, ShownResultFollowsTheCommandLineThroughASession) {
    ASSERT_TRUE(window.OpenFile(path));
    window.View()->SetZoom(4.0);  // only part of the picture is visible at first
    auto expectShown = [&](const std::vector<LabStep>& steps) {
        std::string trace = "steps:";
        for (const LabStep& s : steps) trace.append(" ").append(s.Text());
        SCOPED_TRACE(trace);
        const PixelBuffer& shown = Result();
        if (steps.empty()) {
            EXPECT_EQ(LabPictures::FirstDifference(shown, picture->Pixels()), "");
            return;
        }
        auto expected = LabPictures::CliResult(picture->Pixels(), steps);
        ASSERT_TRUE(expected);
        EXPECT_EQ(LabPictures::FirstDifference(shown, expected->Pixels()), "");
    };
    expectShown({{Codec::Cosine, 50}});  // the live step as the window opens
    for (int q : {49, 48, 30}) window.SetControls({Codec::Cosine, q});
    expectShown({{Codec::Cosine, 30}});
    window.Apply();
    expectShown({{Codec::Cosine, 30}});
    window.SetControls({Codec::Wavelet, 20});
    expectShown({{Codec::Cosine, 30}, {Codec::Wavelet, 20}});
    window.Apply();
    window.SetControls({Codec::Cosine, 70});
    window.Apply();
    expectShown({{Codec::Cosine, 30}, {Codec::Wavelet, 20}, {Codec::Cosine, 70}});
    window.Undo();
    expectShown({{Codec::Cosine, 30}, {Codec::Wavelet, 20}});
    window.Undo();
    window.Redo();
    expectShown({{Codec::Cosine, 30}, {Codec::Wavelet, 20}});
    window.BackToOriginal();
    expectShown({});
    window.Redo();
    expectShown({{Codec::Cosine, 30}});
}

// Changes queued faster than the worker runs them move the list, the actions and the
// command line at once, and the session's history is the same once they are done.
TEST_F(LabWindowTest, QueuedChangesShowAtOnce) {
    ASSERT_TRUE(window.OpenFile(path));
    auto* undo = window.findChild<QPushButton*>("undoButton");
    auto* redo = window.findChild<QPushButton*>("redoButton");
    auto* back = window.findChild<QPushButton*>("backButton");
    auto* list = window.findChild<QListWidget*>();
    ASSERT_TRUE(undo && redo && back && list);
    EXPECT_FALSE(undo->isEnabled() || redo->isEnabled() || back->isEnabled());
    window.SetControls({Codec::Cosine, 30});
    window.Apply();
    window.SetControls({Codec::Wavelet, 20});
    window.Apply();
    window.Undo();
    window.Undo();
    window.Undo();  // nothing left to undo
    EXPECT_EQ(list->count(), 3);
    EXPECT_FALSE(undo->isEnabled() || back->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(window.ResultCaption(), QStringLiteral("Result (no steps)"));
    window.Redo();
    EXPECT_TRUE(undo->isEnabled() && redo->isEnabled() && back->isEnabled());
    EXPECT_TRUE(window.CommandLine().endsWith(QStringLiteral("-lab.bmp dct:30"))) << window.CommandLine().toStdString();
    window.WaitForResult();
    EXPECT_EQ(window.Worker().Session()->History(), window.Worker().History());
    EXPECT_EQ(window.Worker().Session()->Position(), 1u);
    EXPECT_EQ(window.ResultCaption(), QStringLiteral("Result: dct:30"));
}

// Apply, Undo, Redo and Back to the original, cancelled as they run (from the worker's
// own progress report, so the cancel always comes mid-change): the shown picture, the
// steps and the live step stay as they were, and the next change still gives
// mozaro-cli's bytes.
TEST_F(LabWindowTest, CancelledChangeLeavesEverythingAsItWas) {
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Wavelet, 20});
    window.Apply();
    window.SetControls({Codec::Cosine, 30});
    window.Apply();
    window.Undo();
    window.SetControls({Codec::Cosine, 60});
    auto shown = LabPictures::Copy(Result());
    auto commandLine = [&] {
        window.CopyCommandLine();
        return QApplication::clipboard()->text();
    };
    const QString command = commandLine();
    ASSERT_TRUE(command.endsWith(" wavelet:20 dct:60")) << command.toStdString();

    const QToolButton* cancelButton = window.findChild<QToolButton*>("cancelButton");
    ASSERT_NE(cancelButton, nullptr);
    LabWorker& worker = window.Worker();
    const QMetaObject::Connection cancelling = QObject::connect(
        &worker, &LabWorker::progress, &worker, [&worker] { worker.Cancel(); }, Qt::DirectConnection);
    const std::pair<const char*, void (LabWindow::*)()> changes[] = {
        {"apply", &LabWindow::Apply},
        {"undo", &LabWindow::Undo},
        {"redo", &LabWindow::Redo},
        {"back", &LabWindow::BackToOriginal},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        (window.*change)();
        EXPECT_TRUE(cancelButton->isVisible());  // offered from the start
        EXPECT_EQ(LabPictures::FirstDifference(Result(), shown->Pixels()), "");
        EXPECT_EQ(commandLine(), command);
        EXPECT_TRUE(window.TrialActive());
        EXPECT_EQ(window.findChild<QListWidget*>()->count(), 3);  // the original and two steps
    }
    QObject::disconnect(cancelling);

    window.Redo();
    auto expected = LabPictures::CliResult(picture->Pixels(), {{Codec::Wavelet, 20}, {Codec::Cosine, 30}});
    ASSERT_TRUE(expected);
    EXPECT_EQ(LabPictures::FirstDifference(Result(), expected->Pixels()), "");
}

// The copied command, run as written, saves the picture the window shows.
TEST_F(LabWindowTest, CopiedCommandLineGivesTheShownResult) {
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Wavelet, 35});
    window.Apply();
    window.SetControls({Codec::Cosine, 12});
    window.CopyCommandLine();
    QString command = QApplication::clipboard()->text();
    ASSERT_TRUE(command.startsWith("mozaro-cli "));
    EXPECT_TRUE(command.endsWith(" wavelet:35 dct:12")) << command.toStdString();
    command.replace(0, 10, QStringLiteral(MOZARO_CLI_PATH));
    ASSERT_EQ(std::system(command.toLocal8Bit().constData()), 0) << command.toStdString();
    auto saved = BmpReader::LoadFile(dir.filePath("in-lab.bmp").toStdString()).bitmap;
    ASSERT_TRUE(saved);
    EXPECT_EQ(LabPictures::FirstDifference(Result(), saved->Pixels()), "");
    // The --report variant: the same command, which also prints a row per step.
    window.CopyCommandLine(true);
    QString report = QApplication::clipboard()->text();
    ASSERT_TRUE(report.endsWith(" wavelet:35 dct:12 --report")) << report.toStdString();
    report.replace(0, 10, QStringLiteral(MOZARO_CLI_PATH));
    const QString table = dir.filePath("report.txt");
    ASSERT_EQ(std::system((report + " >" + table).toLocal8Bit().constData()), 0) << report.toStdString();
    QFile printed(table);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray rows = printed.readAll();
    EXPECT_TRUE(rows.contains("wavelet:35") && rows.contains("dct:12")) << rows.toStdString();
    auto again = BmpReader::LoadFile(dir.filePath("in-lab.bmp").toStdString()).bitmap;
    ASSERT_TRUE(again);
    EXPECT_EQ(LabPictures::FirstDifference(Result(), again->Pixels()), "");
}

// The copied command runs as it is, from any folder: it names the mozaro-cli beside
// the program where there is one (the name alone where there is none) and the
// pictures by absolute, quoted paths; a picture mozaro-cli does not read is named by
// its BMP once File > Export Original as BMP wrote it.
TEST_F(LabWindowTest, CopiedCommandRunsAsItIsFromAnyFolder) {
    if (!PngReader::Available()) GTEST_SKIP() << "built without libpng";
    ASSERT_TRUE(QDir(dir.path()).mkpath("bin"));
    const QString cli = dir.filePath("bin/mozaro-cli");
    ASSERT_TRUE(QFile::link(QStringLiteral(MOZARO_CLI_PATH), cli));
    ASSERT_TRUE(QDir(dir.path()).mkpath("my pictures"));
    const QString bmp = dir.filePath("my pictures/it's.bmp");
    const QString png = dir.filePath("my pictures/it's.png");
    ASSERT_TRUE(QFile::copy(path, bmp));
    ASSERT_TRUE(Succeeded(LabPictureFile::Save(png, picture->Pixels())));
    auto copied = [&] {
        window.CopyCommandLine();
        return QApplication::clipboard()->text();
    };
    ASSERT_TRUE(window.OpenFile(bmp));
    EXPECT_TRUE(copied().startsWith("mozaro-cli ")) << copied().toStdString();  // none beside the tests
    window.SetCliFolder(dir.filePath("bin"));
    for (const QString& opened : {bmp, png}) {
        SCOPED_TRACE(opened.toStdString());
        ASSERT_TRUE(window.OpenFile(opened));
        if (opened == png) {
            EXPECT_TRUE(FailedWithReason(window.ExportOriginalBmp(dir.filePath("no/such/folder/it.bmp"))));
            ASSERT_TRUE(Succeeded(window.ExportOriginalBmp(dir.filePath("my pictures/original.bmp"))));
        }
        window.SetControls({Codec::Wavelet, 35});
        window.Apply();
        window.SetControls({Codec::Cosine, 12});
        const QString command = copied();
        EXPECT_TRUE(command.startsWith(cli + ' ')) << command.toStdString();
        EXPECT_TRUE(command.contains(opened == png ? "original.bmp" : "it'\\''s.bmp")) << command.toStdString();
        QFile::remove(dir.filePath("my pictures/it's-lab.bmp"));
        const QString run = QStringLiteral("cd / && ") + command;
        ASSERT_EQ(std::system(run.toLocal8Bit().constData()), 0) << command.toStdString();
        auto saved = BmpReader::LoadFile(dir.filePath("my pictures/it's-lab.bmp").toStdString()).bitmap;
        ASSERT_TRUE(saved);
        EXPECT_EQ(LabPictures::FirstDifference(Result(), saved->Pixels()), "");
    }
}

// Export writes the shown result; reading the file back gives the same pixels, as BMP
// and as PNG.
TEST_F(LabWindowTest, ExportRoundTrips) {
    if (!PngReader::Available()) GTEST_SKIP() << "built without libpng";
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Cosine, 5});
    for (const char* name : {"out.bmp", "out.png"}) {
        const QString out = dir.filePath(name);
        ASSERT_TRUE(Succeeded(window.ExportResult(out))) << name;
        LabPictureFile::Loaded back = LabPictureFile::Load(out);
        ASSERT_TRUE(back.bitmap) << back.status.Message();
        EXPECT_EQ(LabPictures::FirstDifference(back.bitmap->Pixels(), Result()), "") << name;
    }
    EXPECT_TRUE(FailedWithReason(window.ExportResult(dir.filePath("no/such/folder/out.png"))));
    // Both formats go through the program's writer: a link stays a link, a file with
    // other hard links is refused and keeps its bytes.
    ASSERT_TRUE(QFile::link("out.png", dir.filePath("link.png")));
    EXPECT_TRUE(Succeeded(window.ExportResult(dir.filePath("link.png"))));
    EXPECT_TRUE(QFileInfo(dir.filePath("link.png")).isSymLink());
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("out.png")).constData(),
                     QFile::encodeName(dir.filePath("hard.png")).constData()),
              0);
    EXPECT_TRUE(FailedWithReason(window.ExportResult(dir.filePath("hard.png"))));
    EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files).filter("no").size());
}

std::vector<std::uint8_t> FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Export writes the shown step as a coded file, the bytes --encode writes (Huffman
// codes by default, the arithmetic coder where chosen), only while the shown result is
// one step on the picture as loaded; opening the file gives the picture --decode
// gives, named by its step, and a damaged one is refused with the reader's reason.
TEST_F(LabWindowTest, CodedFilesExportAndOpen) {
    ASSERT_TRUE(window.OpenFile(path));
    const CodecExecution::Settings execution = CodecExecution::FromEnvironment();
    auto encoded = [&](CodedFile::Codec codec, CodedFile::Coder coder, int quality) {
        return CodedFile::Encode(picture->Pixels(), codec, coder, quality, execution);
    };
    const QString out = dir.filePath("out.mzc");
    window.SetControls({Codec::Wavelet, 40});
    ASSERT_TRUE(Succeeded(window.ExportResult(out)));
    EXPECT_EQ(FileBytes(out), encoded(CodedFile::Codec::Wavelet, CodedFile::Coder::Context, 40));
    window.SetControls({Codec::Cosine, 50});
    ASSERT_TRUE(Succeeded(window.ExportCoded(out, CodedFile::Coder::Arithmetic)));
    EXPECT_EQ(FileBytes(out), encoded(CodedFile::Codec::Block, CodedFile::Coder::Arithmetic, 50));
    window.SetControls({Codec::Cosine, 100});
    const Status none = window.ExportResult(out);
    ASSERT_FALSE(none.Ok());
    EXPECT_NE(none.Message().find("dct:100"), std::string::npos) << none.Message();
    // The one step in force is the shown step; a live step over it is a second step.
    window.SetControls({Codec::Cosine, 50});
    window.Apply();
    ASSERT_TRUE(Succeeded(window.ExportResult(out)));
    EXPECT_EQ(FileBytes(out), encoded(CodedFile::Codec::Block, CodedFile::Coder::Huffman, 50));
    window.SetControls({Codec::Cosine, 60});
    EXPECT_TRUE(FailedWithReason(window.ExportCoded(dir.filePath("two.mzc"), CodedFile::Coder::Huffman)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("two.mzc")));

    // Opened, the file is the picture --decode writes, and the title names its step.
    const QString decoded = dir.filePath("decoded.bmp");
    const std::string command =
        std::string(MOZARO_CLI_PATH) + " --decode " + out.toStdString() + " " + decoded.toStdString();
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto expected = BmpReader::LoadFile(decoded.toStdString()).bitmap;
    ASSERT_TRUE(expected);
    ASSERT_TRUE(window.OpenFile(out));
    EXPECT_EQ(LabPictures::FirstDifference(window.Worker().Session()->Original(), expected->Pixels()), "");
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("out.mzc — dct:50 (Huffman)")))
        << window.windowTitle().toStdString();
    EXPECT_EQ(window.OriginalCaption(), QStringLiteral("Original: out.mzc — dct:50 (Huffman)"));

    // Damaged copies: a changed byte, a cut; the picture open before stays.
    std::vector<std::uint8_t> bytes = FileBytes(out);
    const struct {
        const char* name;
        std::size_t size;
        std::size_t flip;  // a byte to change, or none
    } damaged[] = {{"flipped.mzc", bytes.size(), bytes.size() / 2}, {"cut.mzc", bytes.size() - 9, 0}};
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        std::vector<std::uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(d.size));
        if (d.flip != 0) copy[d.flip] ^= 0x40;
        QFile file(dir.filePath(d.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(copy.data()), static_cast<qint64>(copy.size()));
        file.close();
        EXPECT_FALSE(window.OpenFile(file.fileName()));
        const QString message = window.statusBar()->currentMessage();
        EXPECT_TRUE(message.contains(QStringLiteral(": damaged coded file: "))) << message.toStdString();
        EXPECT_EQ(LabPictures::FirstDifference(window.Worker().Session()->Original(), expected->Pixels()), "");
    }
}

// A PNG with alpha opens with its colours, top row first, and a note; a file that is
// not a picture is refused and the open picture stays.
TEST_F(LabWindowTest, OpensQtFormatsAndRefusesBadFiles) {
    if (!PngReader::Available()) GTEST_SKIP() << "built without libpng";
    QImage image(20, 11, QImage::Format_ARGB32);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 20; ++x) image.setPixel(x, y, qRgba(x * 12, y * 20, 7, 100));
    const QString png = dir.filePath("alpha.png");
    ASSERT_TRUE(image.save(png));
    LabPictureFile::Loaded loaded = LabPictureFile::Load(png);
    ASSERT_TRUE(loaded.bitmap);
    EXPECT_FALSE(loaded.note.isEmpty());
    const PixelBuffer& px = loaded.bitmap->Pixels();
    for (auto [x, row] : {std::pair{0, 0}, {19, 0}, {5, 10}}) {
        const std::uint8_t* p = px.Pixel(x, 10 - row);
        EXPECT_EQ(p[2], x * 12);
        EXPECT_EQ(p[1], row * 20);
        EXPECT_EQ(p[0], 7);
    }

    // A grey picture's value is repeated into the three colours.
    QImage grey(7, 3, QImage::Format_Grayscale8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) grey.scanLine(y)[x] = static_cast<uchar>(x * 30 + y);
    ASSERT_TRUE(grey.save(dir.filePath("grey.png")));
    LabPictureFile::Loaded greyLoaded = LabPictureFile::Load(dir.filePath("grey.png"));
    ASSERT_TRUE(greyLoaded.bitmap);
    EXPECT_TRUE(greyLoaded.note.isEmpty());
    const std::uint8_t* g = greyLoaded.bitmap->Pixels().Pixel(6, 0);  // bottom row, last column
    EXPECT_EQ(std::vector<int>({g[0], g[1], g[2]}), std::vector<int>({182, 182, 182}));

    ASSERT_TRUE(window.OpenFile(path));
    const QString junk = dir.filePath("junk.png");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    EXPECT_FALSE(window.OpenFile(junk));
    EXPECT_FALSE(window.OpenFile(dir.filePath("missing.bmp")));
    // A FIFO is refused at once instead of waiting for a writer; a folder alike.
    const QString fifo = dir.filePath("fifo.bmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_FALSE(window.OpenFile(fifo));
    EXPECT_EQ(LabPictureFile::Load(fifo).status.Message(), "not a regular file");
    EXPECT_FALSE(window.OpenFile(dir.path()));
    EXPECT_EQ(window.Worker().Session()->Original().width, 150);
}

// The window reads pictures as the command line does, pixel for pixel: a 16-bit PNG
// with alpha (rounded, alpha dropped, both noted), a JPEG, a PPM; whatever their names.
TEST_F(LabWindowTest, ReadsPicturesAsTheCommandLineDoes) {
    if (!PngReader::Available()) GTEST_SKIP() << "built without libpng";
    QImage deep(9, 5, QImage::Format_RGBA64);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) deep.setPixelColor(x, y, QColor::fromRgba64(x * 7001, y * 13001 + 3, 40000, 20000));
    ASSERT_TRUE(deep.save(dir.filePath("deep.png"), "png"));
    const QString ppm = dir.filePath("grey.bmp");
    {
        QFile file(ppm);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("P5\n3 2\n# grey\n1000\n");
        for (int v = 0; v < 1000; v += 170) file.write(QByteArray(1, static_cast<char>(v >> 8)) + QByteArray(1, static_cast<char>(v & 255)));
    }
    QStringList names = {dir.filePath("deep.png"), ppm};
    if (JpegCodec::Available()) {
        std::vector<std::uint8_t> jpeg;
        ASSERT_TRUE(JpegCodec::Make("jpeg420")->Encode(picture->Pixels(), 60, 1, &jpeg).Ok());
        QFile file(dir.filePath("photo.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<qint64>(jpeg.size()));
        names << file.fileName();
    }
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const LabPictureFile::Loaded window = LabPictureFile::Load(name);
        const PictureFile::Loaded cli = PictureFile::Load(QFile::encodeName(name).toStdString());
        ASSERT_TRUE(window.bitmap) << window.status.Message();
        ASSERT_TRUE(cli.bitmap) << cli.status.Message();
        EXPECT_EQ(LabPictures::FirstDifference(window.bitmap->Pixels(), cli.bitmap->Pixels()), "");
        EXPECT_EQ(window.note.contains("alpha"), cli.alphaDropped);
        EXPECT_EQ(window.note.contains("16-bit"), cli.sixteenBit);
    }
    const LabPictureFile::Loaded deepLoaded = LabPictureFile::Load(dir.filePath("deep.png"));
    ASSERT_TRUE(deepLoaded.bitmap);
    EXPECT_TRUE(deepLoaded.note.contains("alpha") && deepLoaded.note.contains("16-bit"));
    // Stored samples, not blended: (7001 * 255 + 32767) / 65535 = 27 red at x = 1.
    EXPECT_EQ(deepLoaded.bitmap->Pixels().Pixel(1, 4)[2], 27);

    // The copied command line runs on the PNG itself and saves the shown result.
    ASSERT_TRUE(window.OpenFile(dir.filePath("deep.png")));
    window.SetControls({Codec::Cosine, 12});
    window.Apply();
    window.CopyCommandLine();
    EXPECT_FALSE(window.statusBar()->currentMessage().contains("export the original"));
    QString command = QApplication::clipboard()->text();
    ASSERT_TRUE(command.startsWith("mozaro-cli "));
    command.replace(0, 10, QStringLiteral(MOZARO_CLI_PATH));
    ASSERT_EQ(std::system(command.toLocal8Bit().constData()), 0) << command.toStdString();
    auto saved = BmpReader::LoadFile(dir.filePath("deep-lab.bmp").toStdString()).bitmap;
    ASSERT_TRUE(saved);
    EXPECT_EQ(LabPictures::FirstDifference(Result(), saved->Pixels()), "");
}

// A message names a file by a path of at most 120 characters, the file's name kept,
// however long the path: a 125 KB one would make the box taller than the screen.
TEST_F(LabWindowTest, MessagesShowLongPathsShortened) {
    QString longPath = dir.path();
    while (longPath.size() < 125000) longPath += QStringLiteral("/folder");
    longPath += QStringLiteral("/missing.png");
    EXPECT_FALSE(window.OpenFile(longPath));
    const QString message = window.statusBar()->currentMessage();
    EXPECT_TRUE(message.startsWith("Cannot open /...")) << message.toStdString();
    EXPECT_TRUE(message.contains("/folder/missing.png: ")) << message.toStdString();
    EXPECT_LE(message.size(), QStringLiteral("Cannot open : cannot open the file").size() + 120) << message.toStdString();
}

// The numbers of the shown result are the lab core's: the metrics against the
// picture as loaded, the live step's rate estimate as a fresh probe of that step gives
// it, and the heat map and bands add up to the estimate.
TEST_F(LabWindowTest, NumbersAreTheLabCoresForTheShownResult) {
    ASSERT_TRUE(window.OpenFile(path));
    auto expectNumbers = [&](const std::vector<LabStep>& steps, const Rate& rate) {
        std::string trace = "steps:";
        for (const LabStep& s : steps) trace.append(" ").append(s.Text());
        SCOPED_TRACE(trace);
        window.WaitForResult();
        const LabMeasures::Numbers& n = window.ShownNumbers();
        ASSERT_TRUE(n.available);
        auto expected = LabPictures::CliResult(picture->Pixels(), steps);
        ASSERT_TRUE(expected);
        const Metrics m = Metrics::Measure(picture->Pixels(), expected->Pixels());
        EXPECT_EQ(n.metrics.psnr, m.psnr);
        EXPECT_EQ(n.metrics.psnrY, m.psnrY);
        EXPECT_EQ(n.metrics.ssimY, m.ssimY);
        EXPECT_EQ(n.metrics.ssimRgb, m.ssimRgb);
        EXPECT_EQ(n.metrics.maxAbsError, m.maxAbsError);
        EXPECT_EQ(n.metrics.changedPixels, m.changedPixels);
        ASSERT_TRUE(n.rate.available);
        EXPECT_EQ(n.rate.bpp, rate.bpp);
        EXPECT_EQ(n.rate.zeroFraction, rate.zeroFraction);
        // The coded file's size, measured after the rest, is the probe's (--report's).
        EXPECT_FALSE(n.codedPending);
        ASSERT_TRUE(n.rate.coded.available);
        EXPECT_EQ(n.rate.coded.bytes, rate.coded.bytes);
        EXPECT_EQ(n.rate.coded.bpp, rate.coded.bpp);
        EXPECT_TRUE(window.NumbersText().contains(QStringLiteral("%1 bytes").arg(rate.coded.bytes)));
        if (steps.back().codec == Codec::Cosine) {
            double bits = 0;
            for (double b : n.positionBits) bits += b;
            EXPECT_NEAR(bits * (19 * 13), rate.bits, 1e-6 * rate.bits);  // 19 x 13 blocks
        } else {
            double bpp = 0;
            for (double b : n.bandBpp) bpp += b;
            EXPECT_NEAR(bpp, rate.bpp, 1e-9 * rate.bpp);
        }
    };
    window.SetControls({Codec::Cosine, 30});
    {
        auto copy = LabPictures::Copy(picture->Pixels());
        CBlockCodec codec(copy->Pixels());
        expectNumbers({{Codec::Cosine, 30}}, StepProbe::RunCosine(codec, 30));
    }
    const std::uint64_t firstBytes = window.ShownNumbers().rate.coded.bytes;
    window.Apply();
    window.SetControls({Codec::Cosine, 60});
    {
        auto current = LabPictures::CliResult(picture->Pixels(), {{Codec::Cosine, 30}});
        CBlockCodec codec(current->Pixels());
        expectNumbers({{Codec::Cosine, 30}, {Codec::Cosine, 60}}, StepProbe::RunCosine(codec, 60));
    }
    window.SetControls({Codec::Wavelet, 40});
    {
        // The wavelet codec starts from its planes as loaded, whatever block steps ran.
        auto copy = LabPictures::Copy(picture->Pixels());
        CWaveletCodec codec(copy->Pixels());
        expectNumbers({{Codec::Cosine, 30}, {Codec::Wavelet, 40}}, StepProbe::RunWavelet(codec, 40));
    }
    window.SetControls({Codec::Wavelet, 75});  // the same planes' estimates, kept from the last trial
    {
        auto copy = LabPictures::Copy(picture->Pixels());
        CWaveletCodec codec(copy->Pixels());
        expectNumbers({{Codec::Cosine, 30}, {Codec::Wavelet, 75}}, StepProbe::RunWavelet(codec, 75));
    }
    const std::uint64_t liveBytes = window.ShownNumbers().rate.coded.bytes;
    window.Apply();
    window.WaitForResult();
    EXPECT_FALSE(window.ShownNumbers().step);  // no live step: no rate
    // The step just applied keeps the rate it was shown with as a live step.
    EXPECT_EQ(window.ShownNumbers().applied, (LabStep{Codec::Wavelet, 75}));
    EXPECT_EQ(window.ShownNumbers().rate.coded.bytes, liveBytes);
    // Undone to the first step, the result is that step's, with its numbers again.
    window.Undo();
    window.WaitForResult();
    EXPECT_FALSE(window.ShownNumbers().step);
    EXPECT_EQ(window.ShownNumbers().applied, (LabStep{Codec::Cosine, 30}));
    EXPECT_EQ(window.ShownNumbers().rate.coded.bytes, firstBytes);
    window.BackToOriginal();
    window.WaitForResult();
    EXPECT_FALSE(window.ShownNumbers().step || window.ShownNumbers().applied);
}

// A step applied at once, before its live numbers are whole, still shows its rate and
// coded size (measured as it is applied) and stays on the chart; so do the steps in
// force after an undo or a redo.
TEST_F(LabWindowTest, AppliedStepKeepsItsNumbersAndItsPointOnTheChart) {
    ASSERT_TRUE(window.OpenFile(path));
    QScatterSeries* marker = nullptr;
    for (QAbstractSeries* series : window.Charts()->RateDistortionView()->chart()->series())
        if (series->name() == "Shown result") marker = qobject_cast<QScatterSeries*>(series);
    ASSERT_NE(marker, nullptr);
    const std::vector<LabStep> steps = {{Codec::Cosine, 25}, {Codec::Wavelet, 40}};
    std::vector<Rate> rates;
    {
        auto copy = LabPictures::Copy(picture->Pixels());
        CBlockCodec codec(copy->Pixels());
        rates.push_back(StepProbe::RunCosine(codec, 25));
        // The wavelet codec starts from its planes as loaded, whatever block steps ran.
        auto again = LabPictures::Copy(picture->Pixels());
        CWaveletCodec wavelet(again->Pixels());
        rates.push_back(StepProbe::RunWavelet(wavelet, 40));
    }
    auto expectApplied = [&](std::size_t i) {
        SCOPED_TRACE(steps[i].Text());
        window.WaitForResult();
        const LabMeasures::Numbers& n = window.ShownNumbers();
        EXPECT_FALSE(n.step);
        EXPECT_EQ(n.applied, steps[i]);
        ASSERT_TRUE(n.rate.available);
        EXPECT_EQ(n.rate.bpp, rates[i].bpp);
        ASSERT_TRUE(n.rate.coded.available);
        EXPECT_EQ(n.rate.coded.bytes, rates[i].coded.bytes);
        EXPECT_TRUE(window.NumbersText().contains(QStringLiteral("%1 bytes").arg(rates[i].coded.bytes)));
        EXPECT_EQ(marker->count(), 1);
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        window.SetControls(steps[i]);
        window.Apply();  // at once: the live numbers are not whole yet
        expectApplied(i);
    }
    window.Undo();
    expectApplied(0);
    window.Redo();
    expectApplied(1);
}

// Copying the command line, by button or menu, waits for a picture: with none open
// (at first, or after a file that does not open) there is no command to copy.
TEST_F(LabWindowTest, CommandLineIsCopiedOnlyWithAPicture) {
    QPushButton* button = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == "Copy command line") button = b;
    ASSERT_NE(button, nullptr);
    QAction* action = ActionNamed(window, "&Copy Command Line");
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(action->isEnabled());
    const QString bad = dir.filePath("bad.bmp");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BM not a picture");
    file.close();
    EXPECT_FALSE(window.OpenFile(bad));
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(window.OpenFile(path));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(action->isEnabled());
    QApplication::clipboard()->clear();
    button->click();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("mozaro-cli ")) << copied.toStdString();
}

// The metrics chosen in View > Metrics come after the other numbers, equal to the lab
// core's for the same choice (Butteraugli through libjxl as mozaro-cli takes it), and
// n/a where the picture is too small (MS-SSIM below 161 x 161); they stay chosen.
TEST_F(LabWindowTest, ChosenMetricsAreTheLabCoresAndKept) {
    QAction* msssim = ActionNamed(window, "&MS-SSIM (Y)");
    QAction* ssimulacra2 = ActionNamed(window, "&SSIMULACRA 2.1");
    QAction* butteraugli = ActionNamed(window, "&Butteraugli (max, 3-norm)");
    ASSERT_TRUE(msssim && ssimulacra2 && butteraugli);
    EXPECT_FALSE(msssim->isChecked() || ssimulacra2->isChecked() || butteraugli->isChecked());  // off at first
    EXPECT_EQ(butteraugli->isEnabled(), JxlButteraugli::Available());
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Cosine, 30});
    window.WaitForResult();
    EXPECT_FALSE(window.ShownNumbers().metrics.asked.Any());
    EXPECT_FALSE(window.NumbersText().contains("SSIMULACRA"));
    msssim->setChecked(true);
    ssimulacra2->setChecked(true);
    if (butteraugli->isEnabled()) butteraugli->setChecked(true);
    const MetricChoice choice = window.ChosenMetrics();
    for (const LabStep& step : {LabStep{Codec::Cosine, 30}, LabStep{Codec::Wavelet, 20}}) {
        SCOPED_TRACE(step.Text());
        window.SetControls(step);
        window.WaitForResult();
        const LabMeasures::Numbers& n = window.ShownNumbers();
        ASSERT_TRUE(n.available);
        EXPECT_FALSE(n.furtherPending);
        EXPECT_EQ(n.furtherFailure, "");
        auto expected = LabPictures::CliResult(picture->Pixels(), {step});
        ASSERT_TRUE(expected);
        const Metrics m = Metrics::Measure(picture->Pixels(), expected->Pixels(), 0, choice);
        EXPECT_EQ(n.metrics.psnr, m.psnr);
        EXPECT_FALSE(n.metrics.msssimY);  // 150 x 97
        ASSERT_TRUE(n.metrics.ssimulacra2);
        EXPECT_EQ(n.metrics.ssimulacra2, m.ssimulacra2);
        EXPECT_EQ(n.metrics.butteraugliMax, m.butteraugliMax);
        EXPECT_EQ(n.metrics.butteraugli3Norm, m.butteraugli3Norm);
        EXPECT_EQ(n.metrics.butteraugliMax.has_value(), JxlButteraugli::Available());
        const QString text = window.NumbersText();
        EXPECT_TRUE(text.contains(QString::number(*m.ssimulacra2, 'f', 2))) << text.toStdString();
        EXPECT_TRUE(text.contains("MS-SSIM Y</td><td align=right><b>n/a")) << text.toStdString();
    }
    window.close();
    LabWindow again;
    EXPECT_TRUE(ActionNamed(again, "&MS-SSIM (Y)")->isChecked());
    EXPECT_TRUE(ActionNamed(again, "&SSIMULACRA 2.1")->isChecked());
    EXPECT_EQ(ActionNamed(again, "&Butteraugli (max, 3-norm)")->isChecked(), JxlButteraugli::Available());
}

// The metrics' maps in the compare view are mozaro-cli --compare --diff-mode's pictures
// of the same pair, with their scale's key, and the readout gives the map's value.
TEST_F(LabWindowTest, MetricMapsAreTheCommandLines) {
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Cosine, 15});
    const PixelBuffer& shown = Result();
    auto result = LabPictures::Copy(shown);
    const QString resultPath = dir.filePath("result.bmp");
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(resultPath.toStdString(), result->Pixels())));
    auto* show = window.findChild<QComboBox*>("showBox");
    ASSERT_NE(show, nullptr);
    struct Case {
        int index;
        const char* mode;
        const HeatMap::Scale* scale;
    };
    std::vector<Case> cases = {{5, "ssimulacra2", &HeatMap::kSsimulacra2}};
    if (JxlButteraugli::Available()) cases.push_back({4, "butteraugli", &HeatMap::kButteraugli});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        show->setCurrentIndex(c.index);
        window.WaitForMap();
        ASSERT_NE(window.ShownMap(), nullptr);
        const QString out = dir.filePath(QStringLiteral("%1.bmp").arg(c.mode));
        const std::string command = std::string(MOZARO_CLI_PATH) + " --compare " + path.toStdString() + " " +
                                    resultPath.toStdString() + " --diff=" + out.toStdString() +
                                    " --diff-mode=" + c.mode + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        auto expected = BmpReader::LoadFile(out.toStdString()).bitmap;
        ASSERT_TRUE(expected);
        EXPECT_EQ(LabPictures::FirstDifference(*window.ShownMap(), expected->Pixels()), "");
        ASSERT_TRUE(window.View()->GetKey());
        EXPECT_EQ(window.View()->GetKey()->stops, std::vector<double>(c.scale->stops, c.scale->stops + 6));
        QTest::mouseMove(window.View(), QPoint(window.View()->width() * 3 / 4, window.View()->height() / 2 + c.index));
        EXPECT_TRUE(window.PixelText().contains(c.index == 4 ? "Butteraugli " : "SSIMULACRA 2.1 error "))
            << window.PixelText().toStdString();
    }
    show->setCurrentIndex(0);
    EXPECT_EQ(window.ShownMap(), nullptr);
    EXPECT_FALSE(window.View()->GetKey());
}

// The SSIMULACRA 2.1 map of the worker's result, as the window should show it.
std::unique_ptr<Bitmap> Ssimulacra2MapOf(const LabWindow& window) {
    std::vector<float> values;
    const Status status =
        LabMeasures::HeatValues(window.Worker().Session()->Original(), window.Worker().Result(),
                                LabMeasures::HeatKind::Ssimulacra2, 1, nullptr, &values);
    if (!status.Ok()) return nullptr;
    const PixelBuffer& result = window.Worker().Result();
    auto map = Bitmap::Create(result.width, result.height);
    if (map) HeatMap::Draw(values, HeatMap::kSsimulacra2, map->Pixels());
    return map;
}

// Lets the worker's reports in until no map is awaited; a map never shows while one
// is awaited (it would be a superseded one).
void ProcessUntilMapShown(LabWindow& window) {
    while (window.MapPending()) {
        EXPECT_EQ(window.ShownMap(), nullptr);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The metrics' maps are made on the worker: asking for one returns at once with the
// result still shown and noted as being measured; the map, its key and the readout
// come with the worker's report. A map superseded by a newer request (another step,
// another Show, another map) is never shown.
TEST_F(LabWindowTest, MetricMapsComeFromTheWorker) {
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Cosine, 15});
    window.WaitForResult();
    auto* show = window.findChild<QComboBox*>("showBox");
    ASSERT_NE(show, nullptr);
    QSignalSpy maps(&window.Worker(), &LabWorker::mapReady);
    show->setCurrentIndex(5);
    EXPECT_TRUE(window.MapPending());
    EXPECT_EQ(window.ShownMap(), nullptr);
    EXPECT_FALSE(window.View()->GetKey());
    EXPECT_TRUE(window.View()->RightLabel().contains("measuring")) << window.View()->RightLabel().toStdString();
    ProcessUntilMapShown(window);
    EXPECT_EQ(maps.count(), 1);
    auto expected = Ssimulacra2MapOf(window);
    ASSERT_TRUE(expected);
    ASSERT_NE(window.ShownMap(), nullptr);
    EXPECT_EQ(LabPictures::FirstDifference(*window.ShownMap(), expected->Pixels()), "");
    ASSERT_TRUE(window.View()->GetKey());
    EXPECT_FALSE(window.View()->RightLabel().contains("measuring"));
    QTest::mouseMove(window.View(), QPoint(window.View()->width() * 3 / 4, window.View()->height() / 2));
    EXPECT_TRUE(window.PixelText().contains("SSIMULACRA 2.1 error ")) << window.PixelText().toStdString();

    {
        SCOPED_TRACE("another step");
        show->setCurrentIndex(0);
        show->setCurrentIndex(5);
        window.SetControls({Codec::Wavelet, 40});
        ProcessUntilMapShown(window);
        window.WaitForMap();
        expected = Ssimulacra2MapOf(window);
        ASSERT_TRUE(expected && window.ShownMap());
        EXPECT_EQ(LabPictures::FirstDifference(*window.ShownMap(), expected->Pixels()), "");
    }
    {
        SCOPED_TRACE("another Show");
        // The map of the same metric stays shown until the new one comes.
        const int before = maps.count();
        window.SetControls({Codec::Cosine, 70});
        window.WaitForResult();
        // The new result's map is made and reported, but not yet taken in.
        window.Worker().WaitIdle();
        EXPECT_EQ(maps.count(), before + 1);
        EXPECT_TRUE(window.MapPending());
        EXPECT_NE(window.ShownMap(), nullptr);
        show->setCurrentIndex(3);
        EXPECT_FALSE(window.MapPending());
        auto ssim = Bitmap::Create(picture->Pixels().width, picture->Pixels().height);
        ASSERT_TRUE(ssim);
        ASSERT_TRUE(LabMeasures::Difference(picture->Pixels(), window.Worker().Result(), LabMeasures::DiffMode::Ssim,
                                            1, ssim->Pixels(), 1));
        // The map asked for before arrives now, and is not shown.
        QCoreApplication::processEvents();
        ASSERT_NE(window.ShownMap(), nullptr);
        EXPECT_EQ(LabPictures::FirstDifference(*window.ShownMap(), ssim->Pixels()), "");
        EXPECT_FALSE(window.View()->GetKey());
        QTest::mouseMove(window.View(), QPoint(window.View()->width() * 3 / 4, window.View()->height() / 2 + 1));
        EXPECT_FALSE(window.PixelText().contains("SSIMULACRA")) << window.PixelText().toStdString();
    }
    {
        SCOPED_TRACE("asked while the result is made");
        window.SetControls({Codec::Wavelet, 20});
        show->setCurrentIndex(5);
        EXPECT_TRUE(window.MapPending());
        ProcessUntilMapShown(window);
        window.WaitForMap();
        expected = Ssimulacra2MapOf(window);
        ASSERT_TRUE(expected && window.ShownMap());
        EXPECT_EQ(LabPictures::FirstDifference(*window.ShownMap(), expected->Pixels()), "");
    }
    if (JxlButteraugli::Available()) {
        SCOPED_TRACE("another map");
        show->setCurrentIndex(5);
        show->setCurrentIndex(4);
        ProcessUntilMapShown(window);
        ASSERT_TRUE(window.View()->GetKey());
        EXPECT_EQ(window.View()->GetKey()->stops,
                  std::vector<double>(HeatMap::kButteraugli.stops, HeatMap::kButteraugli.stops + 6));
        QTest::mouseMove(window.View(), QPoint(window.View()->width() * 3 / 4, window.View()->height() / 2 + 2));
        EXPECT_TRUE(window.PixelText().contains("Butteraugli ")) << window.PixelText().toStdString();
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressLimitsWork = false;  // sanitizer runtimes reserve far more
#else
constexpr bool kAddressLimitsWork = true;
#endif

// Allows the process `extra` more bytes of address space than it uses now, until the
// object goes.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t extra) {
        getrlimit(RLIMIT_AS, &m_saved);
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        rlimit limit = m_saved;
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
        if (m_saved.rlim_max != RLIM_INFINITY && limit.rlim_cur > m_saved.rlim_max) limit.rlim_cur = m_saved.rlim_max;
        setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit m_saved{};
};

// A step whose codec cannot have its memory changes nothing: the list of steps, the
// command line and the session stay as they were, the result shows the session's own
// picture, and the window says why. Both codecs of a 64 x 131072 picture need 96 MiB
// over the whole picture (more than malloc's per-thread heaps hold, so they take
// address space of their own); the live result's bands need far less, so the trial
// runs and the apply fails. With the memory back, the same apply works.
TEST_F(LabWindowTest, AStepShortOfMemoryChangesNothing) {
    if (!kAddressLimitsWork) GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
    auto tall = LabPictures::Pattern(64, 131072, 5);
    const QString tallPath = dir.filePath("tall.bmp");
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(tallPath.toStdString(), tall->Pixels())));
    ASSERT_TRUE(window.OpenFile(tallPath));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Charts()->SweepDone(); }, 120000));
    window.SetControls({Codec::Cosine, 40});
    window.Apply();
    window.WaitForResult();
    const QString before = window.CommandLine();
    const LabSession& session = *window.Worker().Session();
    auto expected = LabPictures::CliResult(tall->Pixels(), {{Codec::Cosine, 40}});
    ASSERT_TRUE(expected);
    for (const LabStep& step : {LabStep{Codec::Cosine, 20}, LabStep{Codec::Wavelet, 20}}) {
        SCOPED_TRACE(step.Text());
        {
            // No painting while the limit holds: Qt scales and converts images on
            // its own thread pool, and a pool thread that cannot get its stack then
            // leaves the painter waiting for ever.
            window.setUpdatesEnabled(false);
            const AddressSpaceLimit limit(32 * 1024 * 1024);
            window.SetControls(step);
            window.Apply();
            window.WaitForResult();
        }
        window.setUpdatesEnabled(true);
        EXPECT_EQ(window.CommandLine(), before);
        EXPECT_EQ(session.Steps().size(), 1u);
        EXPECT_EQ(LabPictures::FirstDifference(session.Current(), expected->Pixels()), "");
        EXPECT_EQ(LabPictures::FirstDifference(window.Worker().Result(), expected->Pixels()), "");
        EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Not enough memory for this step."));
        EXPECT_FALSE(window.ShownNumbers().available);
    }
    window.Apply();
    window.WaitForResult();
    EXPECT_NE(window.CommandLine(), before);
    EXPECT_EQ(session.Steps().size(), 2u);
    auto after = LabPictures::CliResult(tall->Pixels(), {{Codec::Cosine, 40}, {Codec::Wavelet, 20}});
    ASSERT_TRUE(after);
    EXPECT_EQ(LabPictures::FirstDifference(window.Worker().Result(), after->Pixels()), "");
}

// PNG files are weighed like BMP files, from the size their header declares, before
// they are decoded: a PNG of a few hundred kilobytes may declare a picture whose
// session cannot fit. 8000 x 8000 grey decodes to 64 MB and 6000 x 6000 16-bit RGBA
// to 288 MB; with their conversion and the bitmap either read would fit in the room
// allowed here, both codecs and the session's pictures (2.1 and 1.2 GB) do not. A
// small picture still opens under the same limit, and Qt's own limit is left as it
// was. (No window here: its threads would not all start under the limit.)
TEST(LabPictureFileTest, QtPicturesAreWeighedBeforeTheyAreDecoded) {
    if (!kAddressLimitsWork) GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
    if (!PngReader::Available()) GTEST_SKIP() << "built without libpng";
    TestApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        int width, height;
        QImage::Format format;
        bool opens;
    } cases[] = {
        {"grey.png", 8000, 8000, QImage::Format_Grayscale8, false},
        {"deep.png", 6000, 6000, QImage::Format_RGBA64, false},
        {"small.png", 1000, 1000, QImage::Format_RGBA64, true},
    };
    for (const auto& c : cases) {
        QImage image(c.width, c.height, c.format);
        image.fill(Qt::black);
        ASSERT_TRUE(image.save(dir.filePath(c.name), "png", 90)) << c.name;  // fast compression
    }
    const int qtLimit = QImageReader::allocationLimit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LabPictureFile::Loaded loaded;
        {
            const AddressSpaceLimit limit(std::size_t{1} << 30);
            loaded = LabPictureFile::Load(dir.filePath(c.name));
        }
        EXPECT_EQ(QImageReader::allocationLimit(), qtLimit);
        if (c.opens) {
            ASSERT_TRUE(loaded.bitmap) << loaded.status.Message();
            EXPECT_EQ(loaded.bitmap->Pixels().width, c.width);
        } else {
            EXPECT_FALSE(loaded.bitmap);
            EXPECT_EQ(loaded.status.Message(), "picture too large for memory");
        }
    }
}

// The rate-distortion chart holds the lab's sweep of both codecs on the picture, its
// rate axis the coded files' sizes unless the estimate is asked for; clicking a point
// sets the controls to its step; the generation chart runs the live step; both charts
// export as SVG and PNG.
TEST_F(LabWindowTest, ChartsSweepChooseAndExport) {
    ASSERT_TRUE(window.OpenFile(path));
    ChartPanel* charts = window.Charts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return charts->SweepDone(); }, 120000));
    std::vector<SweepPoint> expected;
    Sweep::Options options;
    options.qualities = ChartPanel::SweepQualities();
    ASSERT_TRUE(Sweep::Run(picture->Pixels(), options, &expected));
    ASSERT_EQ(charts->SweepPoints().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(charts->SweepPoints()[i].step, expected[i].step);
        EXPECT_EQ(charts->SweepPoints()[i].rate.bpp, expected[i].rate.bpp);
        EXPECT_EQ(charts->SweepPoints()[i].rate.coded.bytes, expected[i].rate.coded.bytes);
        EXPECT_EQ(charts->SweepPoints()[i].metrics.psnr, expected[i].metrics.psnr);
    }

    QChartView* view = charts->RateDistortionView();
    ASSERT_NE(view, nullptr);
    charts->window()->resize(1400, 1000);
    // Wide enough that each point has its own screen pixels.
    window.resizeDocks({window.findChild<QDockWidget*>("chartsDock")}, {640}, Qt::Horizontal);
    QCoreApplication::processEvents();
    auto axisTitle = [&] { return view->chart()->axes(Qt::Horizontal).first()->titleText(); };
    EXPECT_FALSE(charts->EstimateAxis());
    EXPECT_EQ(axisTitle(), QStringLiteral("Coded file (bpp)"));
    const SweepPoint& target = expected[expected.size() - 3];  // a wavelet point
    ASSERT_EQ(target.step.codec, Codec::Wavelet);
    ASSERT_TRUE(target.rate.coded.available);
    QPointF at = view->chart()->mapToPosition(QPointF(target.rate.coded.bpp, target.metrics.psnr));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(at));
    EXPECT_EQ(window.ControlsStep(), target.step);
    // The menu's toggle puts the estimate on the axis; a point is clicked where its
    // estimate lies.
    QAction* estimate = nullptr;
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == "Rate Axis Shows the E&stimate") estimate = a;
    ASSERT_NE(estimate, nullptr);
    estimate->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(charts->EstimateAxis());
    EXPECT_EQ(axisTitle(), QStringLiteral("Rate estimate (bpp)"));
    const SweepPoint& other = expected[expected.size() - 2];  // the rightmost wavelet point
    ASSERT_EQ(other.step, (LabStep{Codec::Wavelet, 95}));
    at = view->chart()->mapToPosition(QPointF(other.rate.bpp, other.metrics.psnr));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(at));
    EXPECT_EQ(window.ControlsStep(), other.step);

    window.SetControls({Codec::Cosine, 40});
    charts->RunGenerations({Codec::Cosine, 40});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !charts->Busy() && !charts->GenerationResult().points.empty(); }, 120000));
    const Generations::Result direct = Generations::Run(picture->Pixels(), {Codec::Cosine, 40}, 50);
    ASSERT_EQ(charts->GenerationResult().points.size(), direct.points.size());
    EXPECT_EQ(charts->GenerationResult().fixedPoint, direct.fixedPoint);
    EXPECT_EQ(charts->GenerationResult().points.back().metrics.psnr, direct.points.back().metrics.psnr);

    // The same picture opened again takes its sweep from before, at once.
    ASSERT_TRUE(window.OpenFile(path));
    EXPECT_TRUE(charts->SweepDone());
    EXPECT_FALSE(charts->Busy());
    EXPECT_EQ(charts->SweepPoints().size(), expected.size());

    for (const char* name : {"chart.svg", "chart.png"}) {
        const QString out = dir.filePath(name);
        ASSERT_TRUE(Succeeded(charts->ExportChart(out))) << name;
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (QString(name).endsWith(".svg")) {
            EXPECT_TRUE(bytes.contains("<svg")) << name;
            EXPECT_TRUE(bytes.contains("</svg>")) << name;
        } else {
            EXPECT_FALSE(QImage::fromData(bytes, "PNG").isNull()) << name;
        }
    }
    // The program's writer: a file with other hard links is refused and keeps its bytes.
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("chart.svg")).constData(),
                     QFile::encodeName(dir.filePath("linked.svg")).constData()),
              0);
    EXPECT_TRUE(FailedWithReason(charts->ExportChart(dir.filePath("linked.svg"))));
}

// The status bar reads the pixel under the cursor: its place counted from the top, the
// original's and the result's RGB and the block codec's Y/Cr/Cb of each, named, the
// error; and in the difference and SSIM modes what the right picture shows there.
TEST_F(LabWindowTest, StatusBarReadsThePixelUnderTheCursor) {
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Cosine, 10});
    window.View()->SetZoom(8.0);
    window.WaitForResult();
    const QPoint at(window.View()->width() / 4, window.View()->height() / 3);
    const QPoint pixel = window.View()->PixelAt(at);
    ASSERT_GE(pixel.x(), 0);
    QTest::mouseMove(window.View(), at);
    const int memoryRow = 96 - pixel.y();
    const std::uint8_t* a = picture->Pixels().Pixel(pixel.x(), memoryRow);
    const std::uint8_t* b = window.Worker().Result().Pixel(pixel.x(), memoryRow);
    auto colour = [](const char* whose, const std::uint8_t* p) {
        const PlaneValues v = ForwardConvert(p[0], p[1], p[2]);
        return QStringLiteral("%1 RGB %2 %3 %4, Y/Cr/Cb %5 %6 %7")
            .arg(QLatin1String(whose))
            .arg(p[2])
            .arg(p[1])
            .arg(p[0])
            .arg(static_cast<double>(v.y) + 128.0, 0, 'f', 2)
            .arg(static_cast<double>(v.cr) + 128.0, 0, 'f', 2)
            .arg(static_cast<double>(v.cb) + 128.0, 0, 'f', 2);
    };
    const QString expected = QStringLiteral("x %1, y %2   %3   %4   error %5 %6 %7")
                                 .arg(pixel.x())
                                 .arg(pixel.y())
                                 .arg(colour("original", a), colour("result", b))
                                 .arg(int{b[2]} - a[2])
                                 .arg(int{b[1]} - a[1])
                                 .arg(int{b[0]} - a[0]);
    EXPECT_EQ(window.PixelText(), expected);

    // The difference modes read the shown picture's value, the SSIM map its SSIM.
    auto* show = window.findChild<QComboBox*>("showBox");
    ASSERT_NE(show, nullptr);
    auto shown = std::make_unique<Bitmap>(150, 97);
    for (int index : {1, 2, 3}) {
        SCOPED_TRACE(index);
        show->setCurrentIndex(index);
        QTest::mouseMove(window.View(), at + QPoint(1, 0));
        QTest::mouseMove(window.View(), at);
        const QString text = window.PixelText();
        EXPECT_TRUE(text.startsWith(expected)) << text.toStdString();
        const auto mode = index == 1 ? DiffPicture::Mode::Abs : index == 2 ? DiffPicture::Mode::Signed
                                                                           : DiffPicture::Mode::Ssim;
        DiffPicture::Make(picture->Pixels(), window.Worker().Result(), mode, index == 1 ? 8 : 1, shown->Pixels());
        const std::uint8_t* d = shown->Pixels().Pixel(pixel.x(), memoryRow);
        if (index < 3) {
            EXPECT_TRUE(text.endsWith(QStringLiteral(" shows RGB %1 %2 %3").arg(d[2]).arg(d[1]).arg(d[0])))
                << text.toStdString();
        } else {
            static const QRegularExpression ssim(QStringLiteral("SSIM-Y (-?[0-9.]+)$"));
            const QRegularExpressionMatch m = ssim.match(text);
            ASSERT_TRUE(m.hasMatch()) << text.toStdString();
            // The map draws 255 x max(0, SSIM), rounded.
            EXPECT_NEAR(255.0 * std::max(0.0, m.captured(1).toDouble()), d[0], 0.5 + 255 * 0.00005)
                << text.toStdString();
        }
    }
}

// A click on a zoomed-in block shows that block's quantised coefficients as the codec
// computes them from the session's current picture, for the quality of the controls.
TEST_F(LabWindowTest, ClickedBlockIsInspected) {
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Cosine, 20});
    window.Apply();
    window.SetControls({Codec::Cosine, 60});
    window.View()->SetZoom(8.0);
    window.WaitForResult();
    const QPoint at(window.View()->width() / 4, window.View()->height() / 2);  // off the divider
    const QPoint pixel = window.View()->PixelAt(at);
    ASSERT_GE(pixel.x(), 0);
    QTest::mouseClick(window.View(), Qt::LeftButton, {}, at);
    auto current = LabPictures::CliResult(picture->Pixels(), {{Codec::Cosine, 20}});
    ASSERT_TRUE(current);
    const BlockInspection b = BlockInspection::Inspect(current->Pixels(), pixel.x(), 96 - pixel.y(), 60);
    const QString text = window.InspectorText();
    EXPECT_TRUE(text.contains(QStringLiteral("Block column %1, row %2").arg(b.column).arg(b.row)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Quantised (%1 zeros)").arg(b.planes[0].zeros))) << text.toStdString();
}

// The cells of each of the inspector's tables, in the order shown.
std::vector<QStringList> InspectorTables(const QString& html);

// With the wavelet codec chosen a click inspects the 16 x 16 tile as the live step codes
// it from the planes that the steps in force left: the values after the reset and the
// reconstruction are the codec's own, the tile is outlined in the view, and the
// arrows move to the neighbouring tile (Alt+arrows anywhere, plain arrows in the
// inspector) while the plain arrows still pan the view.
TEST_F(LabWindowTest, ClickedTileIsInspectedAndStepped) {
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Wavelet, 30});
    window.Apply();
    window.SetControls({Codec::Wavelet, 5});
    window.View()->SetZoom(8.0);
    window.WaitForResult();
    const QPoint at(window.View()->width() / 4, window.View()->height() / 2);
    const QPoint pixel = window.View()->PixelAt(at);
    ASSERT_GE(pixel.x(), 0);
    QTest::mouseClick(window.View(), Qt::LeftButton, {}, at);
    LabSession session(LabPictures::Copy(picture->Pixels()));
    session.Apply({Codec::Wavelet, 30});
    const auto t = std::make_unique<TileInspection>(
        TileInspection::Inspect(session.Original(), session.WaveletPlanes(), pixel.x(), 96 - pixel.y(), 5));
    const QString text = window.InspectorText();
    ASSERT_TRUE(text.contains(QStringLiteral("Tile column %1, row %2").arg(t->column).arg(t->row)))
        << text.toStdString();
    const std::vector<QStringList> tables = InspectorTables(text);
    ASSERT_EQ(tables.size(), 8u);
    int resets = 0;
    for (int shown = 0; shown < t->Rows(); ++shown)
        for (int c = 0; c < t->Columns(); ++c) {
            const int at16 = 16 * (t->Rows() - 1 - shown) + c;
            const int cell = shown * t->Columns() + c;
            ASSERT_EQ(tables[5][cell].toInt(), t->workings.thresholded[0][at16]) << cell;
            ASSERT_EQ(tables[6][cell].toInt(), t->workings.reconstructed[0][at16]) << cell;
            resets += t->workings.reset[at16];
        }
    EXPECT_GT(resets, 0);  // quality 5 flattens some of this picture's details
    const RegionCoding::Rect tile{t->x, t->y, t->Columns(), t->Rows()};
    ASSERT_TRUE(window.View()->Outline());
    EXPECT_EQ(window.View()->Outline()->x, tile.x);
    EXPECT_EQ(window.View()->Outline()->y, tile.y);

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.View()->setFocus();
    QTest::keyClick(window.View(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(window.View()->Outline()->x, tile.x + 16);
    QTest::keyClick(window.View(), Qt::Key_Up, Qt::AltModifier);  // up the screen: a higher memory row
    EXPECT_EQ(window.View()->Outline()->y, tile.y + 16);
    auto* panel = window.findChild<InspectorPanel*>();
    ASSERT_NE(panel, nullptr);
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Left);
    QTest::keyClick(panel, Qt::Key_Down);
    EXPECT_EQ(window.View()->Outline()->x, tile.x);
    EXPECT_EQ(window.View()->Outline()->y, tile.y);
    EXPECT_TRUE(window.InspectorText().contains(QStringLiteral("Tile column %1, row %2").arg(t->column).arg(t->row)));
    const QPointF scroll = window.View()->Scroll();
    window.View()->setFocus();
    QTest::keyClick(window.View(), Qt::Key_Right);
    EXPECT_GT(window.View()->Scroll().x(), scroll.x());
    EXPECT_EQ(window.View()->Outline()->x, tile.x);
    // A block step shows the 8 x 8 block holding the same pixel.
    window.SetControls({Codec::Cosine, 5});
    EXPECT_EQ(window.View()->Outline()->w, 8);
    EXPECT_TRUE(window.InspectorText().contains(QStringLiteral("Block column")))
        << window.InspectorText().toStdString();
}

// A saved session opens in another window as it was: the same steps with the same
// number in force (so the same result), the live step and whether it is shown, the
// compare mode, zoom, scroll, divider and metrics; and it is offered among the recent
// sessions.
TEST_F(LabWindowTest, SavedSessionReopensAsItWas) {
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Cosine, 30});
    window.Apply();
    window.SetControls({Codec::Wavelet, 20});
    window.Apply();
    window.SetControls({Codec::Cosine, 70});
    window.Apply();
    window.Undo();
    window.SetControls({Codec::Wavelet, 45});
    window.View()->SetMode(CompareView::Mode::SideBySide);
    window.View()->SetZoom(4.0);
    window.View()->SetScroll(QPointF(17, 9));
    window.View()->SetDivider(0.3);
    QAction* msssim = ActionNamed(window, "&MS-SSIM (Y)");
    ASSERT_NE(msssim, nullptr);
    msssim->setChecked(true);
    const PixelBuffer& shown = Result();
    const QString session = dir.filePath("s.mozlab");
    ASSERT_TRUE(Succeeded(window.SaveSession(session)));
    EXPECT_EQ(window.SessionPath(), session);

    LabWindow other;
    other.resize(900, 600);
    other.show();
    ASSERT_TRUE(other.OpenSession(session)) << other.statusBar()->currentMessage().toStdString();
    other.WaitForResult();
    EXPECT_EQ(other.Worker().History(), window.Worker().History());
    EXPECT_EQ(other.Worker().History().Position(), 2u);
    EXPECT_EQ(other.ControlsStep(), (LabStep{Codec::Wavelet, 45}));
    EXPECT_EQ(other.TrialActive(), window.TrialActive());
    EXPECT_EQ(LabPictures::FirstDifference(other.Worker().Result(), shown), "");
    EXPECT_EQ(other.View()->GetMode(), CompareView::Mode::SideBySide);
    EXPECT_EQ(other.View()->Zoom(), 4.0);
    EXPECT_FALSE(other.View()->FitsWindow());
    EXPECT_EQ(other.View()->Scroll(), window.View()->Scroll());
    EXPECT_EQ(other.View()->Divider(), 0.3);
    EXPECT_TRUE(other.ChosenMetrics().msssim);
    EXPECT_FALSE(other.ChosenMetrics().ssimulacra2);
    EXPECT_EQ(other.SessionPath(), session);
    QAction* recent = ActionNamed(other, "&1 s.mozlab");
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->toolTip().endsWith(QStringLiteral("s.mozlab"))) << recent->toolTip().toStdString();

    // With the result showing the steps alone, that comes back too.
    window.Undo();
    window.WaitForResult();
    ASSERT_FALSE(window.TrialActive());
    ASSERT_TRUE(Succeeded(window.SaveSession(session)));
    ASSERT_TRUE(other.OpenSession(session));
    other.WaitForResult();
    EXPECT_FALSE(other.TrialActive());
    EXPECT_EQ(other.Worker().History().Position(), 1u);
    EXPECT_EQ(LabPictures::FirstDifference(other.Worker().Result(), Result()), "");
}

// A damaged session file or one whose picture is gone is refused with the reason, and
// the session open stays as it was; a picture changed since the session was saved is
// said, and opened only when the user agrees.
TEST_F(LabWindowTest, SessionFilesAreCheckedBeforeOpening) {
    ASSERT_TRUE(window.OpenFile(path));
    window.SetControls({Codec::Cosine, 30});
    window.Apply();
    window.WaitForResult();
    const QString session = dir.filePath("s.mozlab");
    ASSERT_TRUE(Succeeded(window.SaveSession(session)));
    QFile saved(session);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    saved.close();
    const StepHistory before = window.Worker().History();
    auto write = [&](const QString& name, const QString& content) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
        return dir.filePath(name);
    };
    const struct {
        const char* name;
        QString content;
        const char* reason;
    } cases[] = {
        {"zoom.mozlab", QString(text).replace(QStringLiteral("zoom = fit"), QStringLiteral("zoom = 99")),
         "line 9: bad value for zoom"},
        {"other.mozlab", QStringLiteral("P3\n"), "not a lab session file"},
        {"missing.mozlab", QString(text).replace(QStringLiteral("in.bmp"), QStringLiteral("gone.bmp")), "is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(window.OpenSession(write(c.name, c.content)));
        EXPECT_TRUE(window.statusBar()->currentMessage().contains(QString::fromLatin1(c.reason)))
            << window.statusBar()->currentMessage().toStdString();
        EXPECT_EQ(window.Worker().History(), before);
        EXPECT_EQ(window.SessionPath(), session);
    }
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("gone.bmp")));

    // The picture changes: the question comes, and only Yes opens the session.
    auto changed = LabPictures::Pattern(150, 97, 12);
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(path.toStdString(), changed->Pixels())));
    // Nor is a session saved over the changed file, whose hash is not the opened one's.
    const Status stale = window.SaveSession(dir.filePath("stale.mozlab"));
    EXPECT_FALSE(stale.Ok());
    EXPECT_NE(stale.Message().find("has changed since it was opened"), std::string::npos) << stale.Message();
    window.BackToOriginal();
    window.WaitForResult();
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString asked;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            asked = box->text();
            box->button(answer)->click();
        });
        EXPECT_EQ(window.OpenSession(session), answer == QMessageBox::Yes);
        EXPECT_TRUE(asked.contains(QStringLiteral("has changed"))) << asked.toStdString();
        window.WaitForResult();
        EXPECT_EQ(window.Worker().History().Position(), answer == QMessageBox::Yes ? 1u : 0u);
    }
    // Saved right after Apply: the result shows the step in force alone.
    auto expected = LabPictures::CliResult(changed->Pixels(), {{Codec::Cosine, 30}});
    ASSERT_TRUE(expected);
    EXPECT_EQ(LabPictures::FirstDifference(window.Worker().Result(), expected->Pixels()), "");
}

// The export shortcut works whichever control has the focus, the quality spin box (whose
// line edit takes Ctrl+E as "end of line" under X11 keys) included; the X11 case runs
// on a virtual X server as labwin_xvfb_shortcut.
TEST_F(LabWindowTest, ExportShortcutWorksFromEveryControl) {
    ASSERT_TRUE(window.OpenFile(path));
    window.WaitForResult();
    QAction* exportAction = ActionNamed(window, "&Export Result...");
    ASSERT_NE(exportAction, nullptr);
    QSignalSpy triggered(exportAction, &QAction::triggered);
    QSpinBox* quality = nullptr;
    for (QSpinBox* box : window.findChildren<QSpinBox*>())
        if (box->maximum() == 100 && box->isVisibleTo(&window)) quality = box;  // not a hidden pane's
    std::vector<QWidget*> controls{quality, window.View()};
    for (QWidget* control : controls) {
        ASSERT_NE(control, nullptr);
        SCOPED_TRACE(control->metaObject()->className());
        window.activateWindow();  // again after the last control's dialog
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        // The export dialog opens modal: close it as soon as it shows.
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
        });
        const qsizetype before = triggered.count();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(triggered.count(), before + 1);
    }
    // A pane's own quality box, with panes shown.
    window.SetPaneCount(2);
    QSpinBox* paneQuality = nullptr;
    for (QSpinBox* box : window.Panes()->findChildren<QSpinBox*>())
        if (box->isVisibleTo(&window)) paneQuality = box;
    ASSERT_NE(paneQuality, nullptr);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    paneQuality->setFocus();
    ASSERT_TRUE(paneQuality->hasFocus());
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    const qsizetype before = triggered.count();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), before + 1);
}

// The cells of each of the inspector's tables, in the order shown.
std::vector<QStringList> InspectorTables(const QString& html) {
    std::vector<QStringList> tables;
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>([^<]*)</td>"));
    for (const QString& table : html.split(QStringLiteral("<table")).mid(1)) {
        QStringList cells;
        for (const QRegularExpressionMatch& m : cell.globalMatch(table)) cells << m.captured(1);
        tables.push_back(cells);
    }
    return tables;
}

// No number in the inspector reads as a negative zero, in any plane or table, flat
// blocks (where the transform leaves tiny negative coefficients) included.
TEST(InspectorPanelTest, NoNumberIsANegativeZero) {
    TestApplication();
    auto flat = std::make_unique<Bitmap>(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* px = flat->Pixels().Pixel(x, y);
            px[0] = 90, px[1] = 140, px[2] = 200;
        }
    const std::unique_ptr<Bitmap> pattern = LabPictures::Pattern(64, 48, 5);
    static const QRegularExpression negativeZero(QStringLiteral("^-0(\\.0*)?$"));
    InspectorPanel panel;
    QComboBox* plane = panel.findChild<QComboBox*>();
    ASSERT_NE(plane, nullptr);
    for (const Bitmap* picture : {flat.get(), pattern.get()})
        for (int index = 0; index < 3; ++index)
            for (int quality : {1, 50, 100})
                for (int y = 0; y < picture->Height(); y += 8)
                    for (int x = 0; x < picture->Width(); x += 8) {
                        plane->setCurrentIndex(index);
                        panel.Show(picture->Pixels(), x, y, quality);
                        for (const QStringList& cells : InspectorTables(panel.Text()))
                            for (const QString& c : cells)
                                ASSERT_FALSE(negativeZero.match(c).hasMatch())
                                    << c.toStdString() << " plane " << index << " quality " << quality << " at " << x
                                    << "," << y;
                    }
}

// The samples are listed top row first, as the picture is shown: in a block cut by the
// picture's top edge the missing rows come first, and every shown sample is the
// inspection's for the memory row it stands for. The frequency tables keep the DC first.
TEST(InspectorPanelTest, RowsAreListedTopRowFirst) {
    TestApplication();
    auto picture = std::make_unique<Bitmap>(16, 12);  // the upper block row holds 4 rows
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* px = picture->Pixels().Pixel(x, y);
            px[0] = static_cast<std::uint8_t>(20 * y), px[1] = static_cast<std::uint8_t>(9 * x), px[2] = 60;
        }
    InspectorPanel panel;
    panel.Show(picture->Pixels(), 3, 9, 40);
    const BlockInspection b = BlockInspection::Inspect(picture->Pixels(), 3, 9, 40);
    const std::vector<QStringList> tables = InspectorTables(panel.Text());
    ASSERT_EQ(tables.size(), 6u);
    for (const QStringList& cells : tables) ASSERT_EQ(cells.size(), 64);
    const BlockInspection::Plane& y = b.planes[0];
    for (int shown = 0; shown < 8; ++shown)
        for (int c = 0; c < 8; ++c) {
            SCOPED_TRACE(testing::Message() << "shown row " << shown << ", column " << c);
            const int k = 8 * (7 - shown) + c;
            EXPECT_EQ(y.present[k], shown >= 4);
            EXPECT_EQ(tables[0][8 * shown + c],
                      y.present[k] ? QString::number(y.samples[k], 'f', 1) : QStringLiteral("-"));
            EXPECT_EQ(tables[2][8 * shown + c], QString::number(y.steps[8 * shown + c], 'f', 2));
            EXPECT_EQ(tables[3][8 * shown + c].toDouble(), y.quantised[8 * shown + c]);
            // The block given back is of picture rows, listed as the samples are.
            EXPECT_EQ(tables[4][8 * shown + c],
                      y.present[k] ? QString::number(y.reconstruction[k], 'f', 1) : QStringLiteral("-"));
        }
}

// The compare mode, zoom, panes, grid, chart's rate axis, last folder and recent files outlive
// the window.
TEST_F(LabWindowTest, SettingsAreKeptBetweenRuns) {
    ASSERT_TRUE(window.OpenFile(path));
    window.View()->SetMode(CompareView::Mode::SideBySide);
    window.View()->SetZoom(4.0);
    window.SetPaneCount(3);
    window.resize(900, 640);
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == "Rate Axis Shows the E&stimate") a->setChecked(true);
    window.close();
    LabWindow again;
    EXPECT_TRUE(again.Charts()->EstimateAxis());
    EXPECT_EQ(again.size(), QSize(900, 640));  // the size it was left at, not the first run's
    EXPECT_EQ(again.View()->GetMode(), CompareView::Mode::SideBySide);
    EXPECT_EQ(again.View()->Zoom(), 4.0);
    EXPECT_FALSE(again.View()->FitsWindow());
    EXPECT_EQ(again.PaneCount(), 3);
    QMenu* recent = nullptr;
    for (QMenu* m : again.findChildren<QMenu*>())
        if (m->title() == "Open &Recent") recent = m;
    ASSERT_NE(recent, nullptr);
    ASSERT_FALSE(recent->actions().isEmpty());
    EXPECT_EQ(recent->actions().first()->toolTip(), QFileInfo(path).absoluteFilePath());
}

// The full paths in a window's recent-file menu, newest first.
std::vector<std::string> RecentPaths(const LabWindow& window) {
    std::vector<std::string> paths;
    for (QMenu* m : window.findChildren<QMenu*>())
        if (m->title() == "Open &Recent")
            for (QAction* a : m->actions()) paths.push_back(a->toolTip().toStdString());
    return paths;
}

// A recent list as the lab kept it before (one value, never capped, here with a
// value longer than any path) opens as its first eight entries less the damaged one.
// Two windows open at once keep each other's files: each writes the list as it opens
// a file, merged with what the other wrote.
TEST_F(LabWindowTest, RecentFilesAreCappedAndSharedBetweenWindows) {
    QStringList old;
    for (int i = 0; i < 2000; ++i) old << QStringLiteral("/pictures/%1.png").arg(i);
    old[1] = QLatin1Char('/') + QString(5000, QLatin1Char('x'));
    QSettings().setValue("files/recent", old);
    const std::vector<std::string> kept = {"/pictures/0.png", "/pictures/2.png", "/pictures/3.png", "/pictures/4.png",
                                           "/pictures/5.png", "/pictures/6.png", "/pictures/7.png"};
    {
        LabWindow restored;
        EXPECT_EQ(RecentPaths(restored), kept);
    }
    EXPECT_FALSE(QSettings().contains("files/recent"));

    const QString other = dir.filePath("other.bmp");
    ASSERT_TRUE(QFile::copy(path, other));
    LabWindow first;
    LabWindow second;  // both have read the list before either opens a file
    first.show();
    second.show();
    ASSERT_TRUE(first.OpenFile(path));
    ASSERT_TRUE(second.OpenFile(other));
    first.close();
    second.close();
    LabWindow third;
    std::vector<std::string> expected = {QFileInfo(other).absoluteFilePath().toStdString(),
                                         QFileInfo(path).absoluteFilePath().toStdString()};
    expected.insert(expected.end(), kept.begin(), kept.begin() + 6);
    EXPECT_EQ(RecentPaths(third), expected);
}

// The Simplified Chinese texts are built in and reach the window and its panels;
// English, the source language, loads nothing.
TEST(LabTranslationsTest, SimplifiedChineseReachesTheWindow) {
    TestApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("in.bmp");
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(path.toStdString(), LabPictures::Pattern(64, 48, 3)->Pixels())));
    QTranslator english;
    EXPECT_FALSE(LabTranslations::Load(english, QLocale(QLocale::English, QLocale::UnitedStates)));
    QTranslator chinese;
    ASSERT_TRUE(LabTranslations::Load(chinese, QLocale(QLocale::Chinese, QLocale::China)));
    QCoreApplication::installTranslator(&chinese);
    {
        LabWindow window;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Mozaro 实验室"));
        QStringList menus;
        for (QAction* a : window.menuBar()->actions()) menus << a->text();
        EXPECT_EQ(menus.join('|'), QStringLiteral("文件(&F)|编辑(&E)|图表(&C)|视图(&V)"));
        EXPECT_EQ(window.InspectorText(), QStringLiteral("放大后单击一个块以查看其数值。"));
        ASSERT_TRUE(window.OpenFile(path));
        window.WaitForResult();
        const QString numbers = window.NumbersText();
        EXPECT_TRUE(numbers.contains(QStringLiteral("最大误差")) && numbers.contains(QStringLiteral("码率估计")))
            << numbers.toStdString();
    }
    QCoreApplication::removeTranslator(&chinese);
}

// The view draws every picture pixel as a square of zoom x zoom screen pixels, top
// row at the top, and maps the cursor back to the same pixel.
TEST(CompareViewTest, ZoomedPixelsAreCrispSquaresTheRightWayUp) {
    TestApplication();
    auto left = LabPictures::Pattern(40, 30, 5);
    auto right = LabPictures::Pattern(40, 30, 6);
    for (CompareView::Mode mode :
         {CompareView::Mode::Swipe, CompareView::Mode::SideBySide, CompareView::Mode::Flicker}) {
        CompareView view;
        view.resize(200, 150);
        view.SetMode(mode);
        view.SetPictures(left->Pixels(), right->Pixels());
        view.SetZoom(8.0, QPointF(0, 0));
        view.SetDivider(0.0);  // the swipe shows the right picture everywhere
        QImage shot(view.size(), QImage::Format_RGB32);
        view.render(&shot);
        const PixelBuffer& shown = mode == CompareView::Mode::SideBySide ? left->Pixels() : right->Pixels();
        for (auto [x, row] : {std::pair{1, 1}, {3, 2}, {10, 8}}) {
            const QPoint centre(x * 8 + 4, row * 8 + 4);
            ASSERT_EQ(view.PixelAt(centre), QPoint(x, row));
            const std::uint8_t* p = shown.Pixel(x, 29 - row);
            for (QPoint d : {QPoint(-3, -3), QPoint(3, 3), QPoint(0, 0)})
                EXPECT_EQ(shot.pixel(centre + d), qRgb(p[2], p[1], p[0])) << x << "," << row;
        }
        const RegionCoding::Rect visible = view.VisibleRect();
        EXPECT_EQ(visible.x, 0);
        EXPECT_EQ(visible.y + visible.h, 30);  // the top rows are on screen
    }
}

// A picture centred at 1:1 in a pane of odd size shows every row and column, each
// pixel once (a centre half a pixel off used to lose the top row).
TEST(CompareViewTest, CentredPictureAtOneToOneShowsEveryPixel) {
    TestApplication();
    auto picture = LabPictures::Pattern(40, 30, 8);
    CompareView view;
    view.resize(201, 151);
    view.SetMode(CompareView::Mode::Flicker);
    view.SetPictures(picture->Pixels(), picture->Pixels());
    view.SetZoom(1.0);
    QImage shot(view.size(), QImage::Format_RGB32);
    view.render(&shot);
    const QPoint topLeft(81, 61);  // (201 - 40) / 2 = 80.5 and (151 - 30) / 2 = 60.5, rounded to whole pixels
    int wrong = 0;
    for (int row = 0; row < 30; ++row)
        for (int x = 0; x < 40; ++x) {
            const std::uint8_t* p = picture->Pixels().Pixel(x, 29 - row);
            wrong += shot.pixel(topLeft + QPoint(x, row)) != qRgb(p[2], p[1], p[0]);
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

// The window at a screen's size in one language, through the actions that used to
// make it grow: each leaves its size as the user set it and its minimum within a
// small screen.
void CheckWindowKeepsItsSize(const QString& path, const QSize& screen, const char* language) {
    SCOPED_TRACE(testing::Message() << language << " " << screen.width() << "x" << screen.height());
    QSettings().clear();
    LabWindow window;
    window.show();
    QCoreApplication::processEvents();
    // A first run: 1280 x 800, or the whole screen, frame and all, where that is less
    // (ctest runs this on screens of 800 x 600 and 1600 x 1000).
    const QSize room = window.screen()->availableGeometry().size();
    if (room.width() < 1280 || room.height() < 800) {
        EXPECT_TRUE(window.isMaximized());
        EXPECT_LE(window.frameGeometry().width(), room.width());
        EXPECT_LE(window.frameGeometry().height(), room.height());
    } else {
        EXPECT_EQ(window.size(), QSize(1280, 800));
    }
    // Then at the size of each screen.
    window.setWindowState(Qt::WindowNoState);
    window.show();
    window.resize(screen);
    QCoreApplication::processEvents();
    auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        QCoreApplication::processEvents();
        const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
        EXPECT_LE(least.width(), 800) << least.width() << "x" << least.height();
        EXPECT_LE(least.height(), 600) << least.width() << "x" << least.height();
        EXPECT_EQ(window.size(), screen);
        for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
            const QSize dockLeast = dock->minimumSizeHint().expandedTo(dock->minimumSize());
            EXPECT_LE(dockLeast.width(), 300) << dock->objectName().toStdString();
            EXPECT_LE(dockLeast.height(), 200) << dock->objectName().toStdString();
        }
        // The picture keeps the larger share of the width.
        EXPECT_GE(window.View()->width(), screen.width() * 2 / 5);
    };
    check("opened empty");
    ASSERT_TRUE(window.OpenFile(path));
    window.WaitForResult();
    check("picture");
    window.SetControls({Codec::Wavelet, 30});
    window.WaitForResult();
    check("wavelet");
    window.SetControls({Codec::Cosine, 40});
    window.View()->SetZoom(8.0);
    window.WaitForResult();
    const QPoint block(window.View()->width() / 4, window.View()->height() / 2);
    QTest::mouseClick(window.View(), Qt::LeftButton, {}, block);
    QCoreApplication::processEvents();
    check("block inspected");
    // The inspector comes to the front, its numbers in a scrolled pane.
    auto* inspector = window.findChild<QDockWidget*>("inspectorDock");
    ASSERT_NE(inspector, nullptr);
    EXPECT_FALSE(inspector->visibleRegion().isEmpty());
    EXPECT_NE(inspector->findChild<QScrollArea*>(), nullptr);
    window.Charts()->RunGenerations({Codec::Cosine, 40});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Charts()->Busy(); }, 120000));
    check("generations");
    window.Apply();
    window.WaitForResult();
    check("applied");
    window.close();
}

}  // namespace

// The window fits a small screen in both languages, its docks scroll rather than hold
// it larger, and nothing it shows makes it grow by itself; labwin_screen_* run it on
// screens of 800 x 600 and 1600 x 1000.
TEST(LabWindowSizeTest, FitsSmallScreensAndKeepsItsSize) {
    TestApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("in.bmp");
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(path.toStdString(), LabPictures::Pattern(320, 200, 4)->Pixels())));
    for (const char* language : {"en", "zh_CN"}) {
        QTranslator translator;
        const bool chinese = std::string_view(language) == "zh_CN";
        if (chinese) {
            ASSERT_TRUE(LabTranslations::Load(translator, QLocale(QLocale::Chinese, QLocale::China)));
            QCoreApplication::installTranslator(&translator);
        }
        for (const QSize screen : {QSize(800, 600), QSize(1600, 1000)}) CheckWindowKeepsItsSize(path, screen, language);
        if (chinese) QCoreApplication::removeTranslator(&translator);
    }
}

// The captions never overlap nor leave the view, whatever its width and mode: cut
// short to fit their pane, the result's below the original's where the two would meet
// in a swipe, and side by side where there is room.
TEST(CompareViewTest, CaptionsNeverOverlap) {
    TestApplication();
    auto picture = LabPictures::Pattern(40, 30, 8);
    CompareView view;
    view.SetPictures(picture->Pixels(), picture->Pixels());
    view.SetLabels(QStringLiteral("原图：photo.mzc — dct:50（霍夫曼）"),
                   QStringLiteral("结果：dct:50 + wavelet:30 + dct:70（实时）"));
    for (CompareView::Mode mode :
         {CompareView::Mode::Swipe, CompareView::Mode::SideBySide, CompareView::Mode::Flicker})
        for (int width : {90, 260, 420, 1400}) {
            SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << ", width " << width);
            view.SetMode(mode);
            view.resize(width, 300);
            const std::vector<CompareView::Caption> captions = view.Captions();
            ASSERT_EQ(captions.size(), mode == CompareView::Mode::Flicker ? 1u : 2u);
            for (const CompareView::Caption& c : captions)
                EXPECT_TRUE(view.rect().contains(c.box)) << c.text.toStdString();
            if (captions.size() == 2) {
                EXPECT_FALSE(captions[0].box.intersects(captions[1].box));
                // Whole and in one row where the view is wide.
                if (width == 1400) {
                    EXPECT_EQ(captions[0].box.top(), captions[1].box.top());
                    EXPECT_FALSE(captions[1].text.endsWith(QChar(0x2026)));
                }
            }
        }
}

// Fit to Window shows the whole of a picture far larger than the pane (here 15 times
// as wide), and Zoom Out goes on to 1/64.
TEST(CompareViewTest, FitShowsAWholeLargePicture) {
    TestApplication();
    auto picture = std::make_unique<Bitmap>(3000, 2000);
    CompareView view;
    view.resize(200, 150);
    view.SetMode(CompareView::Mode::Flicker);
    view.SetPictures(picture->Pixels(), picture->Pixels());
    view.FitToWindow();
    EXPECT_DOUBLE_EQ(view.Zoom(), 200.0 / 3000);
    const RegionCoding::Rect visible = view.VisibleRect();
    EXPECT_EQ(visible.x, 0);
    EXPECT_EQ(visible.y, 0);
    EXPECT_EQ(visible.w, 3000);
    EXPECT_EQ(visible.h, 2000);
    for (int i = 0; i < 10; ++i) view.ZoomOut();
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.0 / 64);
}

// The generation chart, empty and after a run, labels its generations with whole
// numbers, none twice, and both charts' titles fit their width in lines.
TEST(ChartPanelTest, GenerationAxisIsWholeAndTitlesFit) {
    TestApplication();
    auto picture = LabPictures::Pattern(48, 40, 2);
    ChartPanel panel;
    panel.resize(414, 300);
    panel.show();
    QCoreApplication::processEvents();
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        auto* axis = qobject_cast<QValueAxis*>(panel.GenerationView()->chart()->axes(Qt::Horizontal).first());
        ASSERT_NE(axis, nullptr);
        QStringList labels;
        const double step = axis->tickType() == QValueAxis::TicksDynamic
                                ? axis->tickInterval()
                                : (axis->max() - axis->min()) / (axis->tickCount() - 1);
        const double first = axis->tickType() == QValueAxis::TicksDynamic ? axis->tickAnchor() : axis->min();
        for (double v = first; v <= axis->max() + 1e-9; v += step) {
            EXPECT_EQ(v, std::round(v)) << v;
            labels << QString::asprintf(axis->labelFormat().toLatin1().constData(), static_cast<int>(v));
        }
        EXPECT_GE(labels.size(), 2);
        EXPECT_LE(labels.size(), 11);
        EXPECT_EQ(labels.removeDuplicates(), 0) << labels.join(' ').toStdString();
        EXPECT_GE(axis->max(), 1.0);
        // The rate-distortion chart is untitled on screen (its tab names it).
        for (QChartView* view : {panel.GenerationView()}) {
            const QString title = view->chart()->title();
            EXPECT_FALSE(title.isEmpty());
            const QFontMetrics metrics(view->chart()->titleFont());
            for (const QString& line : title.split(QStringLiteral("<br>")))
                EXPECT_LE(metrics.horizontalAdvance(line), view->width() - 8) << line.toStdString();
        }
    };
    check("empty");
    panel.SetPicture(picture->Pixels());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Busy(); }, 120000));
    panel.RunGenerations({Codec::Cosine, 30});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Busy() && !panel.GenerationResult().points.empty(); }, 120000));
    check("after a run");
    panel.resize(250, 300);
    check("narrow");
    panel.Stop();
}

// A chart exports at the size asked for, laid out again at that size (not the screen's
// drawing in a corner), and the view keeps its own layout.
TEST(ChartPanelTest, ChartsExportAtTheSizeAskedFor) {
    TestApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto picture = LabPictures::Pattern(48, 40, 2);
    ChartPanel panel;
    panel.resize(414, 300);
    panel.show();
    panel.SetPicture(picture->Pixels());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.SweepDone(); }, 120000));
    QChart* chart = panel.RateDistortionView()->chart();
    const QRectF plot = chart->plotArea();
    const QString title = chart->title();
    const QString png = dir.filePath("chart.png");
    ASSERT_TRUE(Succeeded(panel.ExportChart(png, QSize(1200, 800))));
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(1200, 800));
    // The points' colours reach across the picture.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.saturation() < 120 || c.value() < 80) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_GT(right - left, 800) << left << ".." << right;
    EXPECT_GT(bottom - top, 450) << top << ".." << bottom;
    EXPECT_EQ(chart->plotArea(), plot);
    EXPECT_EQ(chart->title(), title);
    const QString svg = dir.filePath("chart.svg");
    ASSERT_TRUE(Succeeded(panel.ExportChart(svg, QSize(1500, 900))));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("viewBox=\"0 0 1500 900\"")) << bytes.left(600).toStdString();
    panel.Stop();
}

// The picture is reached and worked from the keyboard and the wheel: Tab reaches it,
// the arrows pan it at once, [ and ] (or Shift with the arrows) move the divider, the
// plain wheel scrolls and Ctrl with the wheel zooms; scroll bars show where the
// picture is larger than the view, and the zoom reads in the status bar.
TEST_F(LabWindowTest, PictureWorksFromTheKeyboardAndTheWheel) {
    ASSERT_TRUE(window.OpenFile(path));
    window.WaitForResult();
    CompareView* view = window.View();
    auto* gain = window.findChildren<QSpinBox*>().last();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    gain->setFocus();
    for (int i = 0; i < 40 && !view->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus());

    auto* zoomLabel = window.findChild<QLabel*>("zoomLabel");
    ASSERT_NE(zoomLabel, nullptr);
    EXPECT_TRUE(zoomLabel->text().contains(QString::number(view->Zoom() * 100, 'g', 3)))
        << zoomLabel->text().toStdString();
    auto bars = [&] {
        int shown = 0;
        for (QScrollBar* bar : window.findChildren<QScrollBar*>())
            if (bar->isVisible() && bar->parentWidget() == view->parentWidget()) ++shown;
        return shown;
    };
    EXPECT_EQ(bars(), 0);  // the picture fits
    view->SetZoom(8.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(bars(), 2);
    EXPECT_TRUE(zoomLabel->text().contains(QStringLiteral("800"))) << zoomLabel->text().toStdString();

    auto keyMoves = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        const RegionCoding::Rect before = view->VisibleRect();
        QTest::keyClick(view, key, modifiers);
        const RegionCoding::Rect after = view->VisibleRect();
        return QPoint(after.x - before.x, after.y - before.y);
    };
    view->SetZoom(8.0);  // about the centre: room to pan every way
    EXPECT_GT(keyMoves(Qt::Key_Right, {}).x(), 0);
    EXPECT_LT(keyMoves(Qt::Key_Left, {}).x(), 0);
    EXPECT_NE(keyMoves(Qt::Key_Down, {}).y(), 0);
    const double divider = view->Divider();
    QTest::keyClick(view, Qt::Key_BracketRight);
    EXPECT_GT(view->Divider(), divider);
    QTest::keyClick(view, Qt::Key_BracketLeft);
    QTest::keyClick(view, Qt::Key_BracketLeft);
    EXPECT_LT(view->Divider(), divider);
    const double before = view->Divider();
    EXPECT_EQ(keyMoves(Qt::Key_Right, Qt::ShiftModifier), QPoint(0, 0));
    EXPECT_GT(view->Divider(), before);

    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(view->width() / 2.0, view->height() / 2.0);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    };
    const int top = view->VisibleRect().y;
    wheel(120, {});  // away from the user: towards the top, higher memory rows
    EXPECT_GT(view->VisibleRect().y, top);
    EXPECT_EQ(view->Zoom(), 8.0);
    wheel(-120, Qt::ControlModifier);
    EXPECT_LT(view->Zoom(), 8.0);
}

// Opening another picture (here from the recent files, and by dropping it) asks first
// where steps are applied, and keeps them unless told to drop them; with none applied
// it opens without asking.
TEST_F(LabWindowTest, OpeningAnotherPictureAsksBeforeDroppingSteps) {
    const QString other = dir.filePath("other.bmp");
    ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(other.toStdString(), LabPictures::Pattern(60, 40, 3)->Pixels())));
    ASSERT_TRUE(window.OpenFile(other));
    ASSERT_TRUE(window.OpenFile(path));  // the recent list: path, then other
    QMenu* recent = nullptr;
    for (QMenu* m : window.findChildren<QMenu*>())
        if (m->title() == "Open &Recent") recent = m;
    ASSERT_NE(recent, nullptr);
    auto openOther = [&](bool drop) {
        if (drop) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(other)});
            QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            // Straight to the window: the application passes on drops of a real drag only.
            static_cast<QObject&>(window).event(&event);
        } else {
            recent->actions().at(1)->trigger();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Loading(); }, 30000));
        window.WaitForResult();
    };
    // Answers the question with the button of that role, and notes that it was asked.
    int asked = 0;
    auto answer = [&](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&asked, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++asked;
                box->button(button)->click();
            }
        });
    };
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "recent");
        ASSERT_TRUE(window.OpenFile(path));
        window.SetControls({Codec::Cosine, 30});
        window.Apply();
        window.WaitForResult();
        asked = 0;
        answer(QMessageBox::Cancel);
        openOther(drop);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(window.Worker().History().Position(), 1u);
        EXPECT_EQ(window.Worker().Session()->Original().width, 150);
        answer(QMessageBox::Discard);
        openOther(drop);
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(window.Worker().Session()->Original().width, 60);
        // No steps applied: no question.
        ASSERT_TRUE(window.OpenFile(path));
        answer(QMessageBox::Cancel);
        openOther(drop);
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(window.Worker().Session()->Original().width, 60);
        QCoreApplication::processEvents();  // the unused answer
    }
}

// From the moment the caption names a new result until its numbers arrive, the
// numbers panel says that its numbers are being measured and that those shown are of
// the result before; a result stopped before it was measured shows none.
TEST_F(LabWindowTest, NumbersSayWhenTheyAreOfTheResultBefore) {
    ASSERT_TRUE(window.OpenFile(path));
    window.WaitForResult();
    EXPECT_FALSE(window.NumbersStale());
    EXPECT_TRUE(window.NumbersNote().isEmpty());
    for (const auto& [name, change] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"live step", [&] { window.SetControls({Codec::Cosine, 20}); }},
             {"apply", [&] { window.Apply(); }},
             {"undo", [&] { window.Undo(); }}}) {
        SCOPED_TRACE(name);
        const QString before = window.NumbersText();
        change();
        EXPECT_TRUE(window.NumbersStale());
        EXPECT_EQ(window.NumbersText(), before);  // kept, greyed
        EXPECT_TRUE(window.NumbersNote().contains(window.ResultCaption())) << window.NumbersNote().toStdString();
        EXPECT_TRUE(window.NumbersNote().contains("of the result shown before")) << window.NumbersNote().toStdString();
        window.WaitForResult();
        EXPECT_FALSE(window.NumbersStale());
        EXPECT_TRUE(window.NumbersNote().isEmpty());
    }
    // Stopped before it was measured.
    window.SetControls({Codec::Cosine, 70});
    window.Worker().Cancel();
    window.WaitForResult();
    EXPECT_FALSE(window.NumbersStale());
}

// Charts > Export Chart asks for the file, then for the size (1200 x 800 at first, then
// the size chosen last), and writes the chart at that size.
TEST_F(LabWindowTest, ExportChartAsksForTheSize) {
    ASSERT_TRUE(window.OpenFile(path));
    QAction* exportChart = ActionNamed(window, "&Export Chart...");
    ASSERT_NE(exportChart, nullptr);
    const QString out = dir.filePath("asked.png");
    for (const QSize& chosen : {QSize(900, 500), QSize()}) {
        QSize offered;
        int answered = 0;
        // Answers each dialog as it opens: the file first, then the size.
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // Typed in, as a person would (selectFile leaves the name proposed).
                if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) name->setText(out);
                static_cast<QDialog*>(files)->accept();
                ++answered;
            } else if (auto* w = modal ? modal->findChild<QSpinBox*>("exportWidth") : nullptr) {
                auto* h = modal->findChild<QSpinBox*>("exportHeight");
                offered = QSize(w->value(), h->value());
                if (chosen.isValid()) {
                    w->setValue(chosen.width());
                    h->setValue(chosen.height());
                }
                static_cast<QDialog*>(modal)->accept();
                ++answered;
            }
        });
        timer.start(20);
        QFile::remove(out);
        exportChart->trigger();
        timer.stop();
        EXPECT_EQ(answered, 2);
        EXPECT_EQ(offered, chosen.isValid() ? QSize(1200, 800) : QSize(900, 500));
        EXPECT_EQ(QImage(out).size(), chosen.isValid() ? chosen : QSize(900, 500))
            << window.statusBar()->currentMessage().toStdString();
    }
}
