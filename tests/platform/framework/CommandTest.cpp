/*
 * Follows command ids from the user interface to the objects that run them. CommandRouter asks a
 * chain of targets in order, and CommandTable lets a class answer from rows and a range instead of
 * its own overrides. CommandUi builds menus, tool bars and shortcut keys whose actions go through
 * the router and are enabled only while some target handles their id. The targets here record the
 * ids they ran, so the tests compare both what ran and in which order.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/framework/CommandRouter.h"
#include "platform/framework/CommandTable.h"
#include "platform/framework/CommandUi.h"
#include "platform/framework/StringTable.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestApplication.h"

namespace {

// A target that handles a set of ids and records what it ran.
class Target final : public CommandTarget {
public:
    explicit Target(std::set<int> ids) : handled(std::move(ids)) {}
    bool HandlesCommand(int id) const override { return handled.count(id) != 0; }
    void OnCommand(int id) override { ran.push_back(id); }

    // Public so that a test can change what the target handles while the router and the user
    // interface are already connected to it.
    std::set<int> handled;
    std::vector<int> ran;
};

TEST(CommandRouter, TheFirstTargetOfTheChainThatHandlesAnIdRunsIt) {
    // The sets overlap on purpose: 1, 2, 3 and 4 each have two takers, so only the order of the
    // chain decides. Id 4, for example, must go to the frame and not to the application.
    Target view({1, 2}), document({2, 3}), frame({3, 4}), application({1, 4, 5});
    CommandRouter router;
    // The null entry stands for a missing link and must be skipped: ids 4 and 5 are handled only
    // behind it.
    router.SetChain({&view, &document, nullptr, &frame, &application});

    struct Case {
        int id;
        Target* runner;
    };
    const Case cases[] = {{1, &view}, {2, &view}, {3, &document}, {4, &frame}, {5, &application}, {6, nullptr}};
    for (const Case& c : cases) {
        // Asking for the handler must not run the command. If it did, each id would appear twice
        // in the lists checked below.
        EXPECT_EQ(router.HandlerFor(c.id), c.runner) << c.id;
        EXPECT_EQ(router.Route(c.id), c.runner != nullptr) << c.id;
    }
    EXPECT_EQ(view.ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(document.ran, (std::vector<int>{3}));
    EXPECT_EQ(frame.ran, (std::vector<int>{4}));
    EXPECT_EQ(application.ran, (std::vector<int>{5}));
}

// A table-driven target: two rows, and a range whose ids count only while `open` covers them.
class TableTarget final : public TableCommandTarget<TableTarget> {
public:
    // The class has no HandlesCommand or OnCommand of its own; the base template answers both from
    // this table. The table is static because a reference to it is returned.
    static const CommandTable<TableTarget>& CommandHandlers() {
        // A row's handler takes no argument because its id is fixed, while the range's handler is
        // given the id, as it serves several.
        static constexpr CommandRow<TableTarget> kRows[] = {{1, &TableTarget::OnOne}, {2, &TableTarget::OnTwo}};
        static constexpr CommandTable<TableTarget> kTable{kRows, {&TableTarget::InRange, &TableTarget::OnRange}};
        return kTable;
    }
    void OnOne() { ran.push_back(1); }
    void OnTwo() { ran.push_back(2); }
    // The upper end is excluded: with open at 2 the range is 100 and 101, with open at 0 it is
    // empty.
    bool InRange(int id) const { return id >= 100 && id < 100 + open; }
    void OnRange(int id) { ran.push_back(id); }

    int open = 0;
    std::vector<int> ran;
};

TEST(CommandTable, RowsAndALiveRangeAnswerTheRouter) {
    TableTarget target;
    CommandRouter router;
    router.SetChain({&target});
    EXPECT_TRUE(router.Route(1));
    EXPECT_TRUE(router.Route(2));
    EXPECT_FALSE(router.Route(3));
    EXPECT_FALSE(router.IsHandled(100));  // the range is empty
    // The chain is not set again, so this passes only if the range is asked anew for each id
    // rather than remembered.
    target.open = 2;
    EXPECT_TRUE(router.Route(101));
    EXPECT_FALSE(router.Route(102));
    target.open = 0;
    EXPECT_FALSE(router.Route(101));  // it shrank again
    // The refused ids 3 and 102, and 101 after the range had shrunk, must have left no trace.
    EXPECT_EQ(target.ran, (std::vector<int>{1, 2, 101}));
}

class CommandUiTest : public ::testing::Test {
protected:
    void SetUp() override { router.SetChain({&target}); }

    // Members are built in the order they are declared. The application has to exist before the
    // window, and the strings, router and window before the CommandUi that is given them.
    QApplication& application = TestApplication();  // before any widget
    // The part before the line break becomes the status tip and the part after it the tool tip.
    // Entry 12 has no line break.
    const StringTable::Entry entries[3] = {{10, "十的提示\n十"}, {11, "十一的提示\n十一"}, {12, "占位"}};
    StringTable strings{entries};
    Target target{{10}};
    CommandRouter router;
    QWidget window;
    CommandUi ui{window, strings, router};
};

TEST_F(CommandUiTest, MenuFollowsTheTableWithSeparatorsAndAGrayedPlaceholder) {
    // The entry without text is a separator, and the third field marks 12 as a placeholder. Item
    // 11 is an ordinary command that merely has no handler at the moment.
    const MenuItem items[] = {{"十(&T)\tCtrl+T", 10}, {nullptr, 0}, {"占位", 12, true}, {"十一", 11}};
    const MenuPopup popups[] = {{"菜单(&M)", items}};
    QMenuBar menuBar;
    ui.BuildMenuBar(menuBar, popups);

    ASSERT_EQ(menuBar.actions().size(), 1);
    EXPECT_EQ(menuBar.actions().at(0)->text(), QStringLiteral("菜单(&M)"));
    const QList<QAction*> shown = menuBar.actions().at(0)->menu()->actions();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("十(&T)\tCtrl+T"));
    EXPECT_EQ(shown[0]->statusTip(), QStringLiteral("十的提示"));
    EXPECT_EQ(shown[0]->toolTip(), QStringLiteral("十"));
    EXPECT_TRUE(shown[0]->isEnabled());
    EXPECT_TRUE(shown[1]->isSeparator());
    EXPECT_EQ(shown[2], ui.GrayedItem(12));
    EXPECT_FALSE(shown[2]->isEnabled());
    EXPECT_EQ(ui.FindAction(12), nullptr);  // the placeholder runs nothing
    EXPECT_EQ(shown[3], ui.FindAction(11));
    EXPECT_FALSE(shown[3]->isEnabled());  // no target handles 11
}

TEST_F(CommandUiTest, KeysRunHandledCommandsOnlyAndFollowTheHandlersOnUpdate) {
    // Two keys share id 10, so the second must not displace the first.
    const Accelerator keys[] = {{Qt::ControlModifier, Qt::Key_T, 10},
                                {Qt::ShiftModifier, Qt::Key_Insert, 10},
                                {Qt::ControlModifier, Qt::Key_E, 11}};
    ui.AddAccelerators(keys);
    std::vector<int> after;
    ui.SetAfterCommand([&after](int id) { after.push_back(id); });
    window.show();
    // Shortcuts fire only in the active window, so the window is shown and activated before any
    // key is sent.
    QApplication::setActiveWindow(&window);

    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(target.ran, (std::vector<int>{10, 10}));
    // The callback hears only of commands that ran: Ctrl+E belongs to 11, which has no handler
    // yet, and is not reported.
    EXPECT_EQ(after, (std::vector<int>{10, 10}));

    // A handler that appears is picked up by the next update, one that goes too.
    target.handled = {11};
    // The actions keep their enabled state until this call, which turns Ctrl+T off and Ctrl+E on.
    ui.UpdateEnabled();
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(target.ran, (std::vector<int>{10, 10, 11}));
}

TEST_F(CommandUiTest, ToolBarTakesTheStripsImagesInOrderAndRefusesAShortStrip) {
    // Two images of 16 x 15 side by side, red on the left and blue on the right, so a pixel's
    // colour tells which image a button got.
    QImage strip(32, 15, QImage::Format_ARGB32);
    strip.fill(Qt::red);
    for (int y = 0; y < 15; ++y)
        for (int x = 16; x < 32; ++x) strip.setPixelColor(x, y, Qt::blue);
    // The separator in the middle uses up no image: 11 must get the second one, the blue half.
    const ToolBarEntry entries[] = {{10}, {0}, {11}};
    QToolBar toolBar;
    ASSERT_TRUE(ui.BuildToolBar(toolBar, entries, strip, QSize(16, 15)));
    const QList<QAction*> shown = toolBar.actions();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1]->isSeparator());
    EXPECT_EQ(shown[0]->icon().pixmap(16, 15).toImage().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(shown[2]->icon().pixmap(16, 15).toImage().pixelColor(3, 3), QColor(Qt::blue));
    auto* button = qobject_cast<QToolButton*>(toolBar.widgetForAction(shown[0]));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("十"));

    // Three buttons need a strip 48 pixels wide and this one has 32, so the call must report
    // failure.
    const ToolBarEntry tooMany[] = {{10}, {11}, {10}};
    QToolBar other;
    EXPECT_FALSE(ui.BuildToolBar(other, tooMany, strip, QSize(16, 15)));
    EXPECT_FALSE(ui.BuildToolBar(other, entries, QImage(), QSize(16, 15)));
}

}  // namespace
