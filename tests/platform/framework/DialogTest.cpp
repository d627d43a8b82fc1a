// Fixed dialogs, the dialog font, the minimise guard, the file dialogs and the
// menus' check marks, on the real Qt widgets.

#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QSettings>
#include <QStyleOptionButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

#include "platform/framework/DialogUnits.h"
#include "platform/framework/FixedDialog.h"
#include "platform/framework/MenuCheckStyle.h"
#include "platform/framework/UiProvider.h"
#include "tests/support/TestApplication.h"

namespace {

TEST(FixedDialog, IsAFixedSizeTransientDialogOfItsOwnersWindowWithOnlyACloseBox) {
    // Qt needs its application object before the first widget is created, so this call comes first
    // in each test.
    TestApplication();
    QWidget owner;
    // The dialog is given a child widget, yet its parent must be the window that contains it. The
    // owner deletes the child.
    auto* child = new QWidget(&owner);
    FixedDialog dialog(child, QSize(186, 90));
    EXPECT_EQ(dialog.parentWidget(), &owner);
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Without CustomizeWindowHint window managers add their default buttons.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    // The size is given in dialog units, which depend on the font, so the expected pixels are
    // worked out from the dialog's own font.
    const DialogUnits units(dialog.font());
    EXPECT_EQ(dialog.minimumSize(), QSize(units.ToPixelsX(186), units.ToPixelsY(90)));
    EXPECT_EQ(dialog.maximumSize(), dialog.minimumSize());
}

TEST(FixedDialog, DrawsInTheMenusFaceAndSizeWithSansChineseText) {
    TestApplication();
    const QFont font = DialogUnits::DialogFont();
    const QFont menus = QApplication::font("QMenu");
    EXPECT_EQ(font.pointSizeF(), menus.pointSizeF());
    // A font may carry only a single family and an empty list, so family() is the fallback.
    EXPECT_EQ(font.families().value(0).toStdString(), menus.families().value(0, menus.family()).toStdString());
    // The face Chinese text is drawn in, as the font engine picks it.
    const QString chinese = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese).familyName();
    // An empty name contains none of the words below and would pass every check, so it is ruled
    // out first.
    ASSERT_FALSE(chinese.isEmpty());
    for (const char* serif : {"Serif", "Song", "Ming", "宋"})
        EXPECT_FALSE(chinese.contains(QString::fromUtf8(serif), Qt::CaseInsensitive)) << chinese.toStdString();
}

TEST(FixedDialog, AMinimisedDialogComesBackAndBringsItsOwnerBack) {
    TestApplication();
    QWidget owner;
    owner.show();
    FixedDialog dialog(&owner, QSize(100, 50));
    dialog.show();
    owner.setWindowState(Qt::WindowMinimized);  // as a window manager minimises the group
    dialog.setWindowState(Qt::WindowMinimized);
    // The changes of state are delivered and answered through the event loop, so pending events
    // are run before the result is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.isMinimized());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(owner.isMinimized());
}

// Runs `look` on the file dialog the real provider shows, then cancels it unless
// `look` closed it.
void WhileTheFileDialogRuns(std::function<void(QFileDialog&)> look) {
    // Call this before the dialog is opened. Opening it blocks in an event loop of its own, and
    // the timer fires inside that loop. The callback is copied into the timer because this
    // function has returned by then.
    QTimer::singleShot(0, [look] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        look(*dialog);
        // Without this the blocked call would never return. It is reached even after a failed
        // ASSERT in `look`, since that only leaves the callback.
        if (dialog->isVisible()) dialog->reject();
    });
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(dir.isValid());
        // A size kept by an earlier test would change how the dialog opens, so each test starts
        // with none.
        QSettings().remove(kKey);
        UiProvider::RememberFileDialogSize(kKey);
    }
    // The key is set through a static function and outlives the fixture, so it is taken back here.
    void TearDown() override { UiProvider::RememberFileDialogSize(QString()); }

    static constexpr char kKey[] = "Tests/FileDialogSize";
    QTemporaryDir dir;
};

TEST_F(FileDialogTest, OpenSelectsSeveralFilesAndEveryColumnFitsItsContents) {
    // The checks sit in a callback, and a callback that never ran would fail nothing. The flag
    // makes that case visible.
    bool looked = false;
    WhileTheFileDialogRuns([&](QFileDialog& dialog) {
        looked = true;
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
        // These are the object names Qt's own dialog gives its two file views. Both are checked,
        // since the user can switch between them.
        for (QAbstractItemView* list : dialog.findChildren<QAbstractItemView*>(QStringLiteral("listView")) +
                                           dialog.findChildren<QAbstractItemView*>(QStringLiteral("treeView")))
            EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection) << list->objectName().toStdString();
        auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        for (int column = 0; column < tree->header()->count(); ++column)
            EXPECT_EQ(tree->header()->sectionResizeMode(column), QHeaderView::ResizeToContents) << column;
        // Larger than Qt's own starting size, which cuts every column.
        EXPECT_GT(dialog.width(), dialog.minimumSizeHint().width());
    });
    // The helper cancels the dialog, and a cancelled dialog must return no names.
    EXPECT_TRUE(
        UiProvider::Current().GetOpenFileNames(nullptr, QStringLiteral("Open"), QStringLiteral("*.bmp")).isEmpty());
    EXPECT_TRUE(looked);
}

// Every row of a folder's list selected (Ctrl+A) comes back from the dialog.
TEST_F(FileDialogTest, OpenReturnsEverySelectedFile) {
    QStringList paths;
    // The space in the first name shows that a name is not split in two. The names are in sorted
    // order, which the comparison at the end needs.
    for (const char* name : {"a 1.bmp", "b.bmp", "c.bmp"}) {
        paths << dir.filePath(QString::fromUtf8(name));
        QFile file(paths.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    WhileTheFileDialogRuns([&](QFileDialog& dialog) {
        dialog.setDirectory(dir.path());
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        // The folder's rows arrive from the file system model's own thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 3; }));
        // The key press goes to the list, so the list is given the focus before Ctrl+A is sent.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        // QFileDialog::accept is protected, so it is called by name as a slot. The dialog is
        // closed after that and the helper does not cancel it.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    QStringList names =
        UiProvider::Current().GetOpenFileNames(nullptr, QStringLiteral("Open"), QStringLiteral("*.bmp"));
    names.sort();
    EXPECT_EQ(names, paths);
}

// With no size kept, the dialog opens two thirds of the screen's height tall.
TEST_F(FileDialogTest, FirstOpensAtTwoThirdsOfTheScreensHeight) {
    QSize seen;
    int screenHeight = 0;
    WhileTheFileDialogRuns([&](QFileDialog& dialog) {
        seen = dialog.size();
        screenHeight = dialog.screen()->availableGeometry().height();
    });
    UiProvider::Current().GetOpenFileNames(nullptr, QStringLiteral("Open"), QString());
    // Zero means the callback never saw a dialog, and the comparison below would say nothing
    // useful.
    ASSERT_GT(screenHeight, 0);
    // Integer division rounds down: an available height of 800 gives 533.
    EXPECT_EQ(seen.height(), screenHeight * 2 / 3);
}

TEST_F(FileDialogTest, BothDialogsStartAtTheSizeTheUserLastLeftThemAt) {
    // The helper cancels the dialog right after the resize, so the size has to be kept even when
    // no file is chosen.
    WhileTheFileDialogRuns([](QFileDialog& dialog) { dialog.resize(640, 420); });
    UiProvider::Current().GetOpenFileNames(nullptr, QStringLiteral("Open"), QString());
    EXPECT_EQ(QSettings().value(kKey).toSize(), QSize(640, 420));

    QSize seen;
    // The name is not plain ASCII and must reach the dialog unchanged as the selected file.
    const QString proposed = dir.filePath(QStringLiteral("名字.mzr"));
    WhileTheFileDialogRuns([&](QFileDialog& dialog) {
        seen = dialog.size();
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.selectedFiles().value(0), proposed);
        dialog.resize(600, 400);
    });
    EXPECT_TRUE(
        UiProvider::Current().GetSaveFileName(nullptr, QStringLiteral("Save As"), proposed, QString()).isEmpty());
    // The save dialog started at the size the open dialog was left at, so the two share one kept
    // size. The next run checks the other direction with 600 x 400.
    EXPECT_EQ(seen, QSize(640, 420));

    WhileTheFileDialogRuns([&](QFileDialog& dialog) { seen = dialog.size(); });
    UiProvider::Current().GetOpenFileNames(nullptr, QStringLiteral("Open"), QString());
    EXPECT_EQ(seen, QSize(600, 400));
}

// The real yes-or-no question: the caller's button texts, No the default, so that
// Enter and Esc both answer No; the text is shown as it is, never as markup.
TEST(YesNoQuestion, EnterAndEscAnswerNoAndOnlyYesSaysYes) {
    TestApplication();
    // If this were taken as rich text, the tags would vanish and the x turn bold.
    const QString text = QStringLiteral("“<b>x</b>.bmp”的内容将被替换。");
    struct Case {
        const char* press;  // "Return", "Escape" or "Yes"
        bool answer;
    };
    for (const Case c : {Case{"Return", false}, Case{"Escape", false}, Case{"Yes", true}}) {
        bool looked = false;
        // Capturing by reference is fine here because AskYesNo returns only after the box has
        // closed, while the loop's variables still exist.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no question";
                return;
            }
            looked = true;
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            ASSERT_NE(box->defaultButton(), nullptr);
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("否(&N)"));
            EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
            // Made a std::string so that == compares the letters; on two char pointers it would
            // compare addresses.
            const std::string press = c.press;
            if (press == "Yes") {
                box->button(QMessageBox::Yes)->click();
            } else {
                QTest::keyClick(box, press == "Return" ? Qt::Key_Return : Qt::Key_Escape);
            }
            // A box left open would block AskYesNo for good. It is closed with Yes because that is
            // the answer neither Enter nor Esc may give.
            if (box->isVisible()) box->done(QMessageBox::Yes);  // a key that did nothing
        });
        EXPECT_EQ(UiProvider::Current().AskYesNo(nullptr, text, QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")),
                  c.answer)
            << c.press;
        EXPECT_TRUE(looked);
    }
}

// The check indicator of a menu item, painted on white: nothing when unchecked, and
// when checked a mark that leaves the indicator's corners white (no box around it).
TEST(MenuCheckStyle, ACheckMarkAloneAndNothingForAnUncheckedItem) {
    TestApplication();
    QMenu menu;
    MenuCheckStyle style;
    for (const bool checked : {false, true}) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        QStyleOptionButton option;
        // initFrom also sets the rectangle and the state from the menu, so both are assigned after
        // it.
        option.initFrom(&menu);
        option.rect = image.rect();
        option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        {
            // The painter lives in a block of its own so that it has finished with the image
            // before the pixels are read.
            QPainter painter(&image);
            style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &menu);
        }
        int marked = 0;
        // Each pixel that is not pure white adds one, so even a faint smoothed edge counts as a
        // mark.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) marked += image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(marked > 0, checked);
        // In a 16 x 16 image the last row and column are 15. A frame around the check mark would
        // colour these four points.
        for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
            EXPECT_EQ(image.pixel(corner), qRgb(255, 255, 255)) << checked;
    }
}

}  // namespace
