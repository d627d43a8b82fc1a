/*
 * Exercises a bounded most-recently-used list of paths: how entries are ordered and dropped, how
 * they are stored in QSettings, how they are shortened for display, and how they appear in a menu.
 * Entries enter through Add, newest first, and reach the settings through WriteList, which merges
 * with what is stored at that moment and leaves the merged result in the list itself. ReadList
 * fills a list from the numbered keys, and UpdateMenu turns it into actions around a placeholder
 * item. The tests that build widgets call TestApplication first, because Qt needs a QApplication
 * before any QWidget exists.
 */
#include "platform/framework/RecentFileList.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/framework/CommandRouter.h"
#include "platform/framework/CommandUi.h"
#include "platform/framework/StringTable.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestApplication.h"

namespace {

// With four entries per list, the commands run from 100 to 103; entry i answers to kFirstId + i.
constexpr int kFirstId = 100;

// Lists made here start empty and share one settings group and key pattern, so separate instances
// meet on the same keys, File1 to File4.
RecentFileList MakeList() {
    return RecentFileList(kFirstId, QStringLiteral("Recent File List"), QStringLiteral("File%1"), 4);
}

TEST(RecentFileList, NewestFirstWithoutDuplicatesAndAtMostItsSize) {
    RecentFileList list = MakeList();
    // The second "/b" moves the entry to the front instead of adding another: b, c, a. "/d" then
    // fills the fourth place and "/e" pushes out "/a", the oldest.
    for (const char* path : {"/a", "/b", "/c", "/b", "/d", "/e"}) list.Add(QString::fromUtf8(path));
    EXPECT_EQ(list.Paths(), (QStringList{"/e", "/d", "/b", "/c"}));
    list.Remove(1);
    // An index past the end is ignored, so only "/d" at index 1 has gone.
    list.Remove(9);
    EXPECT_EQ(list.Paths(), (QStringList{"/e", "/b", "/c"}));
    EXPECT_EQ(list.IndexOfCommand(kFirstId + 2), 2);
    // Three entries remain, so 103 maps to nothing although the list has room for four; ids below
    // the first one give -1 too.
    EXPECT_EQ(list.IndexOfCommand(kFirstId + 3), -1);
    EXPECT_EQ(list.IndexOfCommand(kFirstId - 1), -1);
}

TEST(RecentFileList, RoundTripsThroughNumberedKeysAndSkipsDamagedValues) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.conf"));
    {
        // The inner scopes matter: destroying a QSettings writes its pending changes, which has to
        // happen before the file is overwritten by hand further down.
        QSettings settings(file, QSettings::IniFormat);
        RecentFileList list = MakeList();
        list.Add(QStringLiteral("/x/旧.bmp"));
        list.Add(QStringLiteral("/x/新 & 好.bmp"));
        list.WriteList(settings);
        EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File1")).toString(),
                  QStringLiteral("/x/新 & 好.bmp"));
        EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File2")).toString(), QStringLiteral("/x/旧.bmp"));
        // Two entries write two keys; unused places leave no empty key behind.
        EXPECT_FALSE(settings.contains(QStringLiteral("Recent File List/File3")));
    }
    {
        QSettings settings(file, QSettings::IniFormat);
        RecentFileList list = MakeList();
        list.ReadList(settings);
        EXPECT_EQ(list.Paths(), (QStringList{"/x/新 & 好.bmp", "/x/旧.bmp"}));
    }
    {
        // Gaps, duplicates and a file that is no settings file at all read as fewer entries.
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
        raw.write("[Recent%20File%20List]\nFile2=/p\nFile3=/p\nFile9=/q\n\xff\xfe\x00garbage=\n");
    }
    QSettings settings(file, QSettings::IniFormat);
    RecentFileList list = MakeList();
    list.ReadList(settings);
    // File1 is absent, File3 repeats File2 and File9 lies beyond the four places, which leaves a
    // single "/p".
    EXPECT_EQ(list.Paths(), (QStringList{"/p"}));
}

// A value longer than the system's path limit is damage (a 10 MB value once kept the
// window busy for a minute): dropped like other damaged values.
TEST(RecentFileList, ValuesLongerThanThePathLimitAreDamaged) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
    // The leading slash counts: this value has PATH_MAX + 1 characters, the next one PATH_MAX - 1,
    // the longest path that still leaves room for the terminating null. With a limit of 4096 that
    // is 4097 against 4095.
    const QString tooLong = QStringLiteral("/") + QString(PATH_MAX, QLatin1Char('x'));
    const QString longest = QStringLiteral("/") + QString(PATH_MAX - 2, QLatin1Char('y'));
    settings.setValue(QStringLiteral("Recent File List/File1"), tooLong);
    settings.setValue(QStringLiteral("Recent File List/File2"), QStringLiteral("/kept.bmp"));
    settings.setValue(QStringLiteral("Recent File List/File3"), longest);
    RecentFileList list = MakeList();
    list.ReadList(settings);
    // Dropping File1 closes the gap, so "/kept.bmp" moves up to the front.
    EXPECT_EQ(list.Paths(), (QStringList{"/kept.bmp", longest}));
}

// Instances that read the list at start-up and write it later keep each other's
// entries: each write merges into what is stored then, so the newest entries of all
// of them survive, newest first, and a removal by one is not undone by another.
TEST(RecentFileList, InstancesSharingTheSettingsKeepEachOthersEntries) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.conf"));
    // QSettings can be neither copied nor moved, hence the pointers; each list keeps its own
    // settings object, as separate program instances would.
    std::vector<std::unique_ptr<QSettings>> settings;
    std::vector<RecentFileList> lists;
    for (int i = 0; i < 6; ++i) {
        settings.push_back(std::make_unique<QSettings>(file, QSettings::IniFormat));
        lists.push_back(MakeList());
        // All six read before anything is written, so each starts out empty and can learn of the
        // others' entries only through WriteList.
        lists.back().ReadList(*settings.back());
    }
    for (int i = 0; i < 6; ++i) {
        lists[i].Add(QStringLiteral("/p%1").arg(i));
        lists[i].WriteList(*settings[i]);
    }
    // List 5 added only "/p5"; the other three came from the merge, and "/p0" and "/p1" fell off
    // the end.
    EXPECT_EQ(lists[5].Paths(), (QStringList{"/p5", "/p4", "/p3", "/p2"}));
    lists[5].Remove(1);  // "/p4"
    lists[5].WriteList(*settings[5]);
    lists[0].Add(QStringLiteral("/p0 again"));
    lists[0].WriteList(*settings[0]);
    // The store held p5, p3 and p2 after the removal, so the new entry makes four and "/p4" stays
    // away.
    EXPECT_EQ(lists[0].Paths(), (QStringList{"/p0 again", "/p5", "/p3", "/p2"}));

    // Another process writes in between: its entry is read back from the file. (The
    // child is forked, so that it writes this test's file.)
    GTEST_FLAG_SET(death_test_style, "fast");
    // The "fast" style forks at this statement, so the child inherits the path in file; the
    // "threadsafe" style would run the test again from its start with another temporary folder.
    // _Exit skips the QSettings destructor, so the entry reaches the parent only if WriteList
    // itself brings the file up to date.
    EXPECT_EXIT(
        {
            QSettings other(file, QSettings::IniFormat);
            RecentFileList list = MakeList();
            list.ReadList(other);
            list.Add(QStringLiteral("/other"));
            list.WriteList(other);
            std::_Exit(other.status() == QSettings::NoError ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    lists[1].Add(QStringLiteral("/p1 again"));
    lists[1].WriteList(*settings[1]);
    // The stored list was /other, /p0 again, /p5, /p3; one more entry in front pushes out "/p3".
    EXPECT_EQ(lists[1].Paths(), (QStringList{"/p1 again", "/other", "/p0 again", "/p5"}));
}

TEST(RecentFileList, MenuTextIsNumberedEscapesAmpersandsAndShortensLongPaths) {
    RecentFileList list = MakeList();
    list.Add(QStringLiteral("/home/u/pictures/a/b/c/very/deep/folder/picture.bmp"));
    list.Add(QStringLiteral("/work/R&D.bmp"));
    // A file in the given folder shows its name alone. The single ampersand marks the digit as the
    // menu's access key, while one inside the name is doubled so that Qt draws it literally.
    EXPECT_EQ(list.MenuText(0, QStringLiteral("/work")), QStringLiteral("&1 R&&D.bmp"));
    EXPECT_EQ(list.MenuText(0, QStringLiteral("/elsewhere")), QStringLiteral("&1 /work/R&&D.bmp"));
    // The shown path takes 28 characters; keeping "/very" as well would take 33. Leading folders
    // are dropped until the rest fits.
    EXPECT_EQ(list.MenuText(1, QStringLiteral("/")), QStringLiteral("&2 /.../deep/folder/picture.bmp"));

    struct Case {
        const char* path;
        int max;
        const char* shown;
    };
    // Second case: 23 characters exceed 20, "/.../ccc/dddd/name.bmp" still has 22, and without
    // "/ccc" it is 18. At a limit of 12 even "/.../name.bmp" is one too long, so the bare name is
    // left. A relative path keeps its first folder in front of the dots.
    const Case cases[] = {
        {"/short/name.bmp", 30, "/short/name.bmp"},
        {"/a/bb/ccc/dddd/name.bmp", 20, "/.../dddd/name.bmp"},
        {"/a/bb/ccc/dddd/name.bmp", 12, "name.bmp"},
        {"rel/aaaa/bbbb/name.bmp", 18, "rel/.../name.bmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecentFileList::Abbreviate(QString::fromUtf8(c.path), c.max), QString::fromUtf8(c.shown)) << c.path;
    }
}

TEST(RecentFileList, EntriesStandInPlaceOfThePlaceholderInOrder) {
    TestApplication();
    const StringTable::Entry entries[] = {{kFirstId, "打开此文档"}};
    const StringTable strings(entries);
    CommandRouter router;
    QWidget window;
    CommandUi ui(window, strings, router);
    const MenuItem items[] = {{"新建", 1}, {"最近的文件", kFirstId, true}, {nullptr, 0}, {"退出", 2}};
    const MenuPopup popups[] = {{"文件", items}};
    QMenuBar menuBar;
    ui.BuildMenuBar(menuBar, popups);
    QMenu* menu = menuBar.actions().at(0)->menu();
    QAction* placeholder = ui.GrayedItem(kFirstId);
    ASSERT_NE(placeholder, nullptr);

    // Hidden actions are skipped, because the placeholder remains in the menu while entries stand
    // in its place.
    auto visibleTexts = [menu] {
        QStringList texts;
        for (QAction* action : menu->actions())
            if (action->isVisible()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    };

    RecentFileList list = MakeList();
    list.UpdateMenu(*placeholder, ui, QStringLiteral("/d"));
    EXPECT_EQ(visibleTexts(), (QStringList{"新建", "最近的文件", "-", "退出"}));

    list.Add(QStringLiteral("/d/one.bmp"));
    list.UpdateMenu(*placeholder, ui, QStringLiteral("/d"));
    list.Add(QStringLiteral("/d/two.bmp"));
    list.Add(QStringLiteral("/d/three.bmp"));
    // Updating a menu that already shows an entry replaces it: one.bmp moves from number 1 to
    // number 3 and is not listed twice.
    list.UpdateMenu(*placeholder, ui, QStringLiteral("/d"));
    EXPECT_EQ(visibleTexts(), (QStringList{"新建", "&1 three.bmp", "&2 two.bmp", "&3 one.bmp", "-", "退出"}));
    EXPECT_EQ(ui.FindAction(kFirstId + 1)->statusTip(), QString());  // only the first id has a string here

    // Later entries move up after each removal, so removing index 0 three times empties the list
    // and brings the placeholder back.
    list.Remove(0);
    list.Remove(0);
    list.Remove(0);
    list.UpdateMenu(*placeholder, ui, QStringLiteral("/d"));
    EXPECT_EQ(visibleTexts(), (QStringList{"新建", "最近的文件", "-", "退出"}));
}

}  // namespace
