// The one document through the shell: saving, the command line, the recent-file
// list and settings that cannot be read.

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>

#include "app/CMozaroDoc.h"
#include "app/Resource.h"
#include "app/Settings.h"
#include "tests/app/ShellFixture.h"
#include "view/CMozaroView.h"
#include "view/PictureState.h"

namespace {

QString RecentSetting(int n) { return QSettings().value(Settings::RecentFileKey(n)).toString(); }

// Writes the recent-file list into the settings as a previous run left it.
void WriteRecentSettings(const QStringList& paths) {
    QSettings settings;
    for (int n = 0; n < paths.size(); ++n) settings.setValue(Settings::RecentFileKey(n + 1), paths[n]);
}

QStringList FileMenuItems(CMainFrame* frame) {
    frame->UpdateCommandUi();
    QStringList items;
    for (QAction* action : frame->menuBar()->actions().at(0)->menu()->actions()) {
        if (action->isVisible() && !action->isSeparator()) items << action->text();
    }
    return items;
}

QToolButton* SaveButton(CMainFrame* frame) {
    auto* save =
        qobject_cast<QToolButton*>(frame->ToolBar()->widgetForAction(frame->Commands().FindAction(ID_FILE_SAVE)));
    EXPECT_NE(save, nullptr);
    return save;
}

TEST_F(ShellTest, SaveCreatesAnEmptyFileThenRewritesItWithoutAsking) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    const QString path = Path("文档 & 1.mzr");
    ui.saveAnswers.push_back(path);
    QTest::keyClick(frame->View(), Qt::Key_S, Qt::ControlModifier);

    ASSERT_EQ(ui.saveQuestions.size(), 1u);
    EXPECT_EQ(ui.saveQuestions[0].caption, QStringLiteral("Save As"));
    EXPECT_EQ(ui.saveQuestions[0].proposed, QStringLiteral("Untitled"));
    EXPECT_EQ(ui.saveQuestions[0].filter, QStringLiteral("All Files (*.*)"));
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("文档 & 1.mzr - Mozaro"));
    EXPECT_EQ(RecentSetting(1), path);
    const QStringList items = FileMenuItems(frame);
    EXPECT_FALSE(items.contains(QStringLiteral("最近的文件")));
    ASSERT_GE(items.size(), 6);
    EXPECT_TRUE(items[5].startsWith(QStringLiteral("&1 "))) << items[5].toStdString();
    EXPECT_TRUE(items[5].endsWith(QStringLiteral("文档 && 1.mzr"))) << items[5].toStdString();

    // The toolbar's Save button rewrites the same empty file without a question.
    const auto inode = [&path] {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_ino;
    };
    const auto before = inode();
    QTest::mouseClick(SaveButton(frame), Qt::LeftButton);
    EXPECT_EQ(ui.saveQuestions.size(), 1u);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_NE(inode(), before);  // a new file took the old one's place

    // File > New gives back an untitled document, whose save asks again.
    QTest::keyClick(frame->View(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled - Mozaro"));
    EXPECT_EQ(frame->View()->TotalSize(), QSize(100, 100));
    QTest::keyClick(frame->View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ui.saveQuestions.size(), 2u);
    EXPECT_TRUE(ui.messages.empty());
}

// A file that holds bytes this document did not write is never truncated by Save:
// the picture named on the command line, and the document's own empty file after
// another program filled it. Save then asks as Save As does; cancelling keeps the
// file, another name gets the document's empty file.
TEST_F(ShellTest, SaveNeverTruncatesAFileWithContent) {
    const QString picture = Path("photo.bmp");
    WriteBmp(picture);
    const qint64 pictureSize = QFileInfo(picture).size();
    ASSERT_TRUE(Start({picture}));
    CMainFrame* frame = Frame();

    QTest::keyClick(frame->View(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(ui.saveQuestions.size(), 1u);
    EXPECT_EQ(ui.saveQuestions[0].caption, QStringLiteral("Save As"));
    EXPECT_EQ(ui.saveQuestions[0].proposed, picture);
    EXPECT_EQ(QFileInfo(picture).size(), pictureSize);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("photo.bmp - Mozaro"));

    const QString copy = Path("copy.mzr");
    ui.saveAnswers.push_back(copy);
    QTest::mouseClick(SaveButton(frame), Qt::LeftButton);
    ASSERT_EQ(ui.saveQuestions.size(), 2u);
    EXPECT_EQ(QFileInfo(picture).size(), pictureSize);
    EXPECT_EQ(QFileInfo(copy).size(), 0);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("copy.mzr - Mozaro"));

    // The saved empty file is rewritten without a question until something else
    // writes into it.
    QTest::keyClick(frame->View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ui.saveQuestions.size(), 2u);
    const QByteArray other("written by another program");
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(other);
    }
    QTest::keyClick(frame->View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ui.saveQuestions.size(), 3u);
    EXPECT_EQ(QFileInfo(copy).size(), other.size());
    EXPECT_TRUE(ui.messages.empty());
}

// Saving over a file with content that this document did not write empties it: after
// the save dialog's own question the user is told what the file holds and asked
// once more, No being the answer until Yes is chosen. A file this document wrote, an
// empty one or a new name are saved without that question.
TEST_F(ShellTest, SaveAsOverAFileWithContentAsksOnceMoreWhatItHolds) {
    const QString picture = Path("photo.bmp");
    WriteBmp(picture);
    const qint64 pictureSize = QFileInfo(picture).size();
    const QString notes = Path("notes.txt");
    const QByteArray text("written by another program");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    ASSERT_TRUE(Start({picture}));
    CMainFrame* frame = Frame();

    // First Ctrl+S on the picture named on the command line, then Save As onto a
    // text file.
    struct Case {
        int command;
        QString path;
        QString holds;
    };
    for (const Case& c : {Case{ID_FILE_SAVE, picture, QStringLiteral("一幅 2 × 2 的图片")},
                          Case{ID_FILE_SAVE_AS, notes, QStringLiteral("%1 字节").arg(text.size())}}) {
        const qint64 size = QFileInfo(c.path).size();
        const QString title = frame->windowTitle();
        // No (the default, as when the question is closed) keeps the file and the document.
        ui.saveAnswers.push_back(c.path);
        frame->Commands().Action(c.command)->trigger();
        ASSERT_EQ(ui.yesNoQuestions.size(), 1u);
        EXPECT_EQ(ui.yesNoQuestions[0], QStringLiteral("“%1”的内容（%2）将被一个空文档替换。\n是否替换？")
                                            .arg(QFileInfo(c.path).fileName(), c.holds));
        EXPECT_EQ(QFileInfo(c.path).size(), size);
        EXPECT_EQ(frame->windowTitle(), title);
        // Yes empties it, and the document takes it.
        ui.saveAnswers.push_back(c.path);
        ui.yesNoAnswers.push_back(true);
        frame->Commands().Action(ID_FILE_SAVE_AS)->trigger();
        EXPECT_EQ(ui.yesNoQuestions.size(), 2u);
        EXPECT_EQ(QFileInfo(c.path).size(), 0);
        EXPECT_EQ(frame->windowTitle(), QFileInfo(c.path).fileName() + QStringLiteral(" - Mozaro"));
        // Now it is this document's file: Save As onto it asks nothing more.
        ui.saveAnswers.push_back(c.path);
        frame->Commands().Action(ID_FILE_SAVE_AS)->trigger();
        EXPECT_EQ(ui.yesNoQuestions.size(), 2u);
        ui.yesNoQuestions.clear();
    }
    EXPECT_GT(pictureSize, 0);
    // A new name is no question either.
    ui.saveAnswers.push_back(Path("new.mzr"));
    frame->Commands().Action(ID_FILE_SAVE_AS)->trigger();
    EXPECT_TRUE(QFileInfo::exists(Path("new.mzr")));
    EXPECT_TRUE(ui.yesNoQuestions.empty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ShellTest, ACommandLineFileBecomesTheDocumentWithoutAPicture) {
    const QString path = Path("图片.bmp");
    WriteBmp(path);
    ASSERT_TRUE(Start({path}));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("图片.bmp - Mozaro"));
    EXPECT_EQ(app->GetDocument()->GetPathName(), path);
    EXPECT_EQ(app->RecentFiles().Paths(), QStringList{path});
    EXPECT_EQ(RecentSetting(1), path);
    EXPECT_EQ(g_pMemDC, nullptr);
    EXPECT_EQ(Frame()->View()->TotalSize(), QSize(100, 100));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ShellTest, AMissingCommandLineFileIsReportedAndStartUpFails) {
    EXPECT_FALSE(Start({Path("不存在.bmp")}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Failed to open document."))) << ui.messages[0].toStdString();
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(RecentSetting(1).isEmpty());
}

TEST_F(ShellTest, RecentFilesOpenFromTheMenuAndAGoneOneIsReportedAndRemoved) {
    const QString kept = Path("kept.bmp");
    const QString gone = Path("gone.bmp");
    WriteBmp(kept);
    WriteRecentSettings({gone, kept});
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    EXPECT_EQ(app->RecentFiles().Paths(), (QStringList{gone, kept}));

    // The second entry opens and moves to the top.
    frame->Commands().FindAction(ID_FILE_MRU_FILE1 + 1)->trigger();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("kept.bmp - Mozaro"));
    EXPECT_EQ(app->RecentFiles().Paths(), (QStringList{kept, gone}));
    EXPECT_TRUE(ui.messages.empty());

    // The entry whose file is gone: reported, dropped from the list and the
    // settings, the document left as it was.
    frame->Commands().FindAction(ID_FILE_MRU_FILE1 + 1)->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Failed to open document.")));
    EXPECT_EQ(app->RecentFiles().Paths(), QStringList{kept});
    EXPECT_EQ(RecentSetting(1), kept);
    EXPECT_TRUE(RecentSetting(2).isEmpty());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("kept.bmp - Mozaro"));
    EXPECT_FALSE(frame->Commands().FindAction(ID_FILE_MRU_FILE1 + 1)->isVisible());
    EXPECT_FALSE(frame->Commands().FindAction(ID_FILE_MRU_FILE1 + 1)->isEnabled());
}

// Entries that are no ordinary file: a folder is refused and dropped alone; a device
// opens as an empty document or is refused, and either way the rest of the list stays.
TEST_F(ShellTest, RecentEntriesThatAreFoldersOrDevicesKeepTheRestOfTheList) {
    const QString folder = Path("a folder.bmp");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString device = QStringLiteral("/dev/null");
    const QString kept = Path("kept.bmp");
    WriteBmp(kept);
    WriteRecentSettings({folder, device, kept});
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    frame->Commands().FindAction(ID_FILE_MRU_FILE1)->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(app->RecentFiles().Paths(), (QStringList{device, kept}));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled - Mozaro"));

    frame->Commands().FindAction(ID_FILE_MRU_FILE1)->trigger();
    EXPECT_TRUE(app->RecentFiles().Paths().contains(kept));
    EXPECT_TRUE(frame->isVisible());
}

// A FIFO without a writer would block any plain open. Named on the command line it
// is refused as a file that cannot be opened; as a recent entry it is reported and
// removed; through Ctrl+O it loads no picture; as the Save As answer it is reported.
// The window stays usable throughout.
TEST_F(ShellTest, AFifoNeverBlocksTheWindow) {
    const QString fifo = Path("fifo.bmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_FALSE(Start({fifo}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].endsWith(QStringLiteral("not a regular file"))) << ui.messages[0].toStdString();
    app.reset();

    const QString kept = Path("kept.bmp");
    WriteBmp(kept);
    WriteRecentSettings({fifo, kept});
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    frame->Commands().FindAction(ID_FILE_MRU_FILE1)->trigger();
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(app->RecentFiles().Paths(), QStringList{kept});

    ui.openAnswers.push_back({fifo});
    QTest::keyClick(frame->View(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(g_pMemDC, nullptr);

    ui.saveAnswers.push_back(fifo);
    QTest::keyClick(frame->View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled - Mozaro"));
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(ShellTest, SettingsThatCannotBeReadOrWrittenNeverStopStartUp) {
    const QString file = SettingsFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write("\x00\xff[Recent%20File%20List\n=File1\n\xfe\xfe", 30);
    }
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - Mozaro"));
    app.reset();

    // A folder where the settings file should be: nothing can be kept, saving still works.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    ASSERT_TRUE(Start());
    ui.saveAnswers.push_back(Path("a.mzr"));
    QTest::keyClick(Frame()->View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("a.mzr - Mozaro"));
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
