#include "platform/framework/Document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iterator>

#include "platform/framework/Archive.h"
#include "platform/framework/StandardIds.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestApplication.h"

namespace {

// A document that writes or reads a fixed payload, to show that the framework
// hands Serialize an open file in the right mode.
class PayloadDocument final : public Document {
public:
    void Serialize(Archive& archive) override {
        if (archive.IsStoring()) {
            archive.Device().write(payload);
        } else {
            loaded = archive.Device().readAll();
        }
    }
    QByteArray payload;
    QByteArray loaded;
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(dir.isValid());
    }
    QString PathOf(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    ScriptedUi ui;
    PayloadDocument document;
};

TEST_F(DocumentTest, FirstSaveAsksForANameThenLaterSavesRewriteWithoutAsking) {
    QSignalSpy entered(&document, &Document::PathEntered);
    ui.saveAnswers.push_back(PathOf("第一.bin"));
    document.payload = "abc";
    ASSERT_TRUE(document.DoFileSave());
    ASSERT_EQ(ui.saveQuestions.size(), 1u);
    EXPECT_EQ(ui.saveQuestions[0].caption, QStringLiteral("Save As"));
    EXPECT_EQ(ui.saveQuestions[0].proposed, QStringLiteral("Untitled"));
    EXPECT_EQ(ui.saveQuestions[0].filter, QStringLiteral("All Files (*.*)"));
    EXPECT_EQ(document.GetTitle(), QStringLiteral("第一.bin"));
    EXPECT_EQ(document.GetPathName(), PathOf("第一.bin"));
    ASSERT_EQ(entered.size(), 1);

    document.payload = "x";
    ASSERT_TRUE(document.DoFileSave());
    EXPECT_EQ(ui.saveQuestions.size(), 1u);
    EXPECT_EQ(QFileInfo(PathOf("第一.bin")).size(), 1);  // truncated, then rewritten
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentTest, CancelledSaveChangesNothing) {
    EXPECT_FALSE(document.DoFileSave());
    EXPECT_EQ(document.GetTitle(), QStringLiteral("Untitled"));
    EXPECT_TRUE(document.GetPathName().isEmpty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentTest, FailedSaveIsReportedAndKeepsPathAndTitle) {
    ui.saveAnswers.push_back(PathOf("保存.bin"));
    ASSERT_TRUE(document.DoFileSave());
    // The folder is gone: the next save cannot create the file.
    const QString saved = document.GetPathName();
    ASSERT_TRUE(dir.remove());
    EXPECT_FALSE(document.DoFileSave());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Failed to save document."))) << ui.messages[0].toStdString();
    EXPECT_EQ(document.GetPathName(), saved);
    EXPECT_EQ(document.GetTitle(), QStringLiteral("保存.bin"));
}

TEST_F(DocumentTest, OpenReadsThroughSerializeAndRefusesMissingFilesAndFolders) {
    {
        QFile file(PathOf("in.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("payload");
    }
    EXPECT_TRUE(document.OnOpenDocument(PathOf("in.bin")));
    EXPECT_EQ(document.loaded, QByteArray("payload"));

    // A FIFO without a writer would block a plain open: it is refused at once, like
    // a folder or a device.
    ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf("fifo.bin")).constData(), 0644), 0);
    const QString bad[] = {PathOf("missing.bin"), dir.path(), PathOf("fifo.bin"), QStringLiteral("/dev/zero")};
    for (const QString& path : bad) {
        EXPECT_FALSE(document.OnOpenDocument(path)) << path.toStdString();
    }
    ASSERT_EQ(ui.messages.size(), std::size(bad));
    for (const QString& message : ui.messages)
        EXPECT_TRUE(message.startsWith(QStringLiteral("Failed to open document.")));
    EXPECT_TRUE(ui.messages[2].endsWith(QStringLiteral("not a regular file"))) << ui.messages[2].toStdString();
}

// Saves go through the same writer as pictures: a symbolic link stays a link, a FIFO
// that nobody reads is reported at once instead of blocking the window.
TEST_F(DocumentTest, SaveKeepsLinksAndNeverWaitsForAFifo) {
    ASSERT_TRUE(QFile::link(QStringLiteral("real.bin"), PathOf("link.bin")));
    document.payload = "abc";
    ui.saveAnswers.push_back(PathOf("link.bin"));
    ASSERT_TRUE(document.DoFileSave());
    EXPECT_TRUE(QFileInfo(PathOf("link.bin")).isSymLink());
    EXPECT_EQ(QFileInfo(PathOf("real.bin")).size(), 3);

    ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf("fifo.bin")).constData(), 0644), 0);
    ui.saveAnswers.push_back(PathOf("fifo.bin"));
    document.OnCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Failed to save document."))) << ui.messages[0].toStdString();
    EXPECT_EQ(document.GetTitle(), QStringLiteral("link.bin"));
}

// A message shows at most a readable stretch of a path, however long the path: the
// file name survives a long folder chain, and a name that alone is too long keeps
// its start and end.
TEST_F(DocumentTest, MessagesShowLongPathsShortened) {
    QString deep;
    for (int i = 0; i < 2000; ++i) deep += QStringLiteral("/folder");
    const struct {
        QString path;
        QString shownPart;
    } cases[] = {
        {deep + QStringLiteral("/name.bin"), QStringLiteral("/.../folder/folder/")},
        {QStringLiteral("/") + QString(1000000, QLatin1Char('n')) + QStringLiteral(".bin"),
         QStringLiteral("nnn...nnn")},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        EXPECT_FALSE(document.OnOpenDocument(c.path));
        ASSERT_EQ(ui.messages.size(), 1u);
        const QStringList lines = ui.messages[0].split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2);
        EXPECT_LE(lines[1].size(), 120);
        EXPECT_TRUE(lines[1].contains(c.shownPart)) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral(".bin"))) << lines[1].toStdString();
    }
}

TEST_F(DocumentTest, SaveCommandsAreTheDocumentsOwn) {
    EXPECT_TRUE(document.HandlesCommand(ID_FILE_SAVE));
    EXPECT_TRUE(document.HandlesCommand(ID_FILE_SAVE_AS));
    EXPECT_FALSE(document.HandlesCommand(ID_FILE_OPEN));
    ui.saveAnswers.push_back(PathOf("a.bin"));
    ui.saveAnswers.push_back(PathOf("b.bin"));
    document.OnCommand(ID_FILE_SAVE);
    document.OnCommand(ID_FILE_SAVE_AS);  // asks again although a path is known
    ASSERT_EQ(ui.saveQuestions.size(), 2u);
    EXPECT_EQ(ui.saveQuestions[1].proposed, PathOf("a.bin"));
    EXPECT_EQ(document.GetTitle(), QStringLiteral("b.bin"));
}

}  // namespace
