// The application's windows as a user meets them: start-up, menus, keys,
// toolbar, status bar, the View toggles and the About box.

#include <QAction>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionToolBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <set>
#include <utility>
#include <vector>

#include "app/MozaroResources.h"
#include "app/Resource.h"
#include "platform/framework/IndicatorStatusBar.h"
#include "platform/framework/StringTable.h"
#include "tests/app/ShellFixture.h"
#include "view/CMozaroView.h"

namespace {

// Turns a menu into plain strings that can be compared with a list: a separator becomes "-" and a
// disabled item gets " [grayed]" after its text. Hidden actions are left out, so the result is
// what the user sees, in order.
QStringList VisibleItems(QMenu* menu) {
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible()) continue;
        QString text = action->isSeparator() ? QStringLiteral("-") : action->text();
        if (!action->isSeparator() && !action->isEnabled()) text += QStringLiteral(" [grayed]");
        items << text;
    }
    return items;
}

TEST_F(ShellTest, StartsWithAnUntitledDocumentTheToolbarOnTopAndReady) {
    // A failed start leaves no main frame, so the test must end here instead of going on to use
    // Frame().
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled - Mozaro"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->windowIcon().isNull());
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.1"));

    QToolBar* toolBar = frame->ToolBar();
    EXPECT_EQ(frame->toolBarArea(toolBar), Qt::TopToolBarArea);
    EXPECT_TRUE(toolBar->isMovable());
    EXPECT_TRUE(toolBar->isFloatable());
    EXPECT_EQ(toolBar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_EQ(toolBar->iconSize(), QSize(16, 15));
    int buttons = 0, separators = 0;
    // The conditional yields one of the two variables itself, not a copy, so the increment lands
    // in the counter that was chosen. The parentheses are needed for that.
    for (QAction* action : toolBar->actions()) (action->isSeparator() ? separators : buttons)++;
    EXPECT_EQ(buttons, 8);
    EXPECT_EQ(separators, 2);

    IndicatorStatusBar* statusBar = frame->StatusBar();
    // Pane 0 carries the message; the loop below starts at 1 to look at the three indicator panes
    // alone. The count is asserted first because the panes are then read by index.
    ASSERT_EQ(statusBar->PaneCount(), 4);
    EXPECT_EQ(statusBar->MessageText(), QStringLiteral("就绪"));
    // The offscreen platform cannot tell the lock states: the panes stay blank.
    for (int pane = 1; pane < 4; ++pane) EXPECT_TRUE(statusBar->PaneText(pane).isEmpty()) << pane;
    EXPECT_EQ(frame->centralWidget(), frame->View());
}

TEST_F(ShellTest, MenuBarHoldsItsPopupsAndItemsInOrder) {
    ASSERT_TRUE(Start());
    const QList<QAction*> popups = Frame()->menuBar()->actions();
    const QStringList titles{"文件(&F)", "变换(&T)", "视图(&V)", "帮助(&H)"};
    // Entry i describes the popup called titles[i], written in the form VisibleItems produces. The
    // two lists must keep the same length and order.
    const std::vector<QStringList> items{
        {"新建\tCtrl+N(&N)", "打开...\tCtrl+O(&O)", "-", "打印...\tCtrl+P(&P)", "打印预览(&V)", "打印设置(&R)...", "-",
         "最近的文件 [grayed]", "-", "退出(&X)"},
        {"DCT(&D)", "Wavelet(&W)"},
        {"工具栏(&T)", "状态栏(&S)"},
        {"关于 Mozaro(&A)..."},
    };
    ASSERT_EQ(popups.size(), titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(popups[i]->text(), titles[i]);
        // Asserted, not just expected, because the next line goes through this pointer.
        ASSERT_NE(popups[i]->menu(), nullptr);
        EXPECT_EQ(VisibleItems(popups[i]->menu()), items[static_cast<size_t>(i)]) << titles[i].toStdString();
    }
}

TEST_F(ShellTest, EveryAcceleratorHasItsEffectAndTheUnhandledOnesDoNothing) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    // Records each CommandRouted signal, so a key press is judged by the command id it leads to
    // and not only by its visible effect.
    QSignalSpy routed(frame, &CMainFrame::CommandRouted);
    struct Case {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        int routedId;  // 0: nothing happens
    };
    const Case cases[] = {
        {Qt::ControlModifier, Qt::Key_N, ID_FILE_NEW},
        {Qt::ControlModifier, Qt::Key_O, ID_FILE_OPEN},
        {Qt::ControlModifier, Qt::Key_S, ID_FILE_SAVE},
        {Qt::ControlModifier, Qt::Key_P, ID_FILE_PRINT},
        {Qt::ControlModifier, Qt::Key_Z, 0},
        {Qt::ControlModifier, Qt::Key_X, 0},
        {Qt::ControlModifier, Qt::Key_C, 0},
        {Qt::ControlModifier, Qt::Key_V, 0},
        {Qt::AltModifier, Qt::Key_Backspace, 0},
        {Qt::ShiftModifier, Qt::Key_Delete, 0},
        {Qt::ControlModifier, Qt::Key_Insert, 0},
        {Qt::ShiftModifier, Qt::Key_Insert, 0},
        {Qt::NoModifier, Qt::Key_F6, 0},
        {Qt::ShiftModifier, Qt::Key_F6, 0},
    };
    for (const Case& c : cases) {
        // Emptied before each key, so the count below belongs to this key alone.
        routed.clear();
        QTest::keyClick(frame->View(), c.key, c.modifiers);
        // Only names the key in a failure message; the checks do not depend on it.
        const QString key = QKeySequence(QKeyCombination(c.modifiers, c.key)).toString();
        if (c.routedId == 0) {
            EXPECT_EQ(routed.size(), 0) << key.toStdString();
        } else {
            // The size must be settled before at(0) reads the first signal, whose first argument
            // is the command id.
            ASSERT_EQ(routed.size(), 1) << key.toStdString();
            EXPECT_EQ(routed.at(0).at(0).toInt(), c.routedId) << key.toStdString();
        }
    }
    // What the routed keys brought about: the view asked for a picture, the
    // document for a name (cancelled), the view put up the print dialog.
    EXPECT_EQ(ui.openQuestions.size(), 1u);
    EXPECT_EQ(ui.saveQuestions.size(), 1u);
    // These totals cover the whole table: Ctrl+O, Ctrl+S and Ctrl+P account for one question each.
    // A key listed with 0 that opened a dialog without routing a command would push one of them to
    // 2.
    EXPECT_EQ(ui.modalTitles.size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled - Mozaro"));
}

TEST_F(ShellTest, CutCopyPasteStayDisabledWhileTheOtherButtonsAreLive) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    // Brings the enabled states up to date now, so the test need not wait for a later update to do
    // it.
    frame->UpdateCommandUi();
    for (const ToolBarEntry& entry : MozaroResources::ToolBar()) {
        // A separator has no command, hence no action or button to look up.
        if (entry.id == ID_SEPARATOR) continue;
        const bool clipboard = entry.id == ID_EDIT_CUT || entry.id == ID_EDIT_COPY || entry.id == ID_EDIT_PASTE;
        QWidget* button = frame->ToolBar()->widgetForAction(frame->Commands().FindAction(entry.id));
        ASSERT_NE(button, nullptr) << entry.id;
        EXPECT_EQ(button->isEnabled(), !clipboard) << entry.id;
    }
    // The view's commands are live whether or not a picture is loaded.
    for (const int id :
         {ID_FILE_OPEN, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_TRANSFORM_COSINE, ID_TRANSFORM_WAVELET}) {
        // Asked of the actions and not of buttons, since print preview and the two transforms have
        // no toolbar button.
        EXPECT_TRUE(frame->Commands().FindAction(id)->isEnabled()) << id;
    }
}

TEST_F(ShellTest, PromptsAndToolTipsComeFromTheStringTable) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    const StringTable& strings = app->Strings();
    IndicatorStatusBar* statusBar = frame->StatusBar();

    // Menus: each highlighted item shows the first line of its string; the two
    // transform items have none and leave the pane empty.
    const QList<QAction*> popups = frame->menuBar()->actions();
    const auto menu = MozaroResources::MainMenu();
    // The resource table and the live menu bar are walked side by side from here on, so their
    // lengths must agree before either is indexed.
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(menu.size()));
    for (size_t p = 0; p < menu.size(); ++p) {
        QMenu* popup = popups[static_cast<qsizetype>(p)]->menu();
        frame->menuBar()->setActiveAction(popups[static_cast<qsizetype>(p)]);
        // Activating a title in the menu bar is expected to open its popup; highlighting an item
        // means nothing in a closed one.
        ASSERT_TRUE(popup->isVisible());
        const QList<QAction*> actions = popup->actions();
        // Two indexes run in step: i over the resource's items, a over the live actions, which may
        // include hidden ones that the inner loop skips.
        for (size_t i = 0, a = 0; i < menu[p].items.size(); ++i) {
            while (!actions[static_cast<qsizetype>(a)]->isVisible()) ++a;
            // The index a moves on before the test for separators and grayed items below. If that
            // test came first, a skipped item would leave a one behind and later items would be
            // matched with the wrong action.
            QAction* action = actions[static_cast<qsizetype>(a++)];
            const MenuItem& item = menu[p].items[i];
            // A grayed item cannot be highlighted in Qt's menus.
            if (!item.text || item.grayed) continue;
            // A marker text shows that the highlight itself changed the pane. Without it an item
            // that sets nothing could pass on a text left by the one before, above all a transform
            // item, which must clear the pane.
            statusBar->SetPrompt(QStringLiteral("(stale)"));
            popup->setActiveAction(action);
            const bool transform = item.id == ID_TRANSFORM_COSINE || item.id == ID_TRANSFORM_WAVELET;
            EXPECT_EQ(statusBar->MessageText(), transform ? QString() : strings.Prompt(item.id)) << item.text;
            // If the string table had no entry, both sides of the comparison above could be empty
            // and still agree; this rules that out.
            if (!transform) {
                EXPECT_FALSE(statusBar->MessageText().isEmpty()) << item.text;
            }
        }
        popup->hide();
        // Pending events are delivered before the pane is read, so a reset that is posted and not
        // done at once is seen too.
        QCoreApplication::processEvents();
        EXPECT_EQ(statusBar->MessageText(), QStringLiteral("就绪"));
    }

    // Toolbar: the tool tip is the second line, hovering shows the first line,
    // leaving brings "就绪" back.
    const QStringList toolTips{"新建", "打开", "保存", "剪切", "复制", "粘贴", "打印", "关于"};
    // Counts buttons, not entries: separators are skipped before it moves on, which keeps it in
    // line with the eight names in toolTips.
    int image = 0;
    for (const ToolBarEntry& entry : MozaroResources::ToolBar()) {
        if (entry.id == ID_SEPARATOR) continue;
        QWidget* button = frame->ToolBar()->widgetForAction(frame->Commands().FindAction(entry.id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), toolTips[image++]);
        // The line above fixes the wording, this one its source: the tip must equal what the
        // string table gives for the same command.
        EXPECT_EQ(button->toolTip(), strings.ToolTip(entry.id));
        // Either condition will do, as both mean that the button shows its picture without a
        // caption.
        EXPECT_TRUE(qobject_cast<QToolButton*>(button)->text().isEmpty() ||
                    qobject_cast<QToolButton*>(button)->toolButtonStyle() == Qt::ToolButtonIconOnly);
        // Hovering is imitated by sending the enter and leave events straight to the button, so no
        // real pointer has to move.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(button, &enter);
        EXPECT_EQ(statusBar->MessageText(), strings.Prompt(entry.id)) << entry.id;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        EXPECT_EQ(statusBar->MessageText(), QStringLiteral("就绪")) << entry.id;
    }
}

TEST_F(ShellTest, ViewMenuShowsAndHidesTheBarsWithCheckMarks) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    struct Case {
        int id;
        QWidget* bar;
    };
    const Case cases[] = {{ID_VIEW_TOOLBAR, frame->ToolBar()}, {ID_VIEW_STATUS_BAR, frame->StatusBar()}};
    for (const Case& c : cases) {
        QAction* toggle = frame->Commands().FindAction(c.id);
        ASSERT_NE(toggle, nullptr);
        EXPECT_TRUE(toggle->isCheckable());
        EXPECT_TRUE(toggle->isChecked());
        // Two triggers bring each bar back to shown and checked, the state the steps after this
        // loop start from.
        toggle->trigger();
        EXPECT_FALSE(c.bar->isVisible()) << c.id;
        EXPECT_FALSE(toggle->isChecked()) << c.id;
        toggle->trigger();
        EXPECT_TRUE(c.bar->isVisible()) << c.id;
        EXPECT_TRUE(toggle->isChecked()) << c.id;
    }
    // With the toolbar hidden its keys still work.
    frame->Commands().FindAction(ID_VIEW_TOOLBAR)->trigger();
    // The key goes to the view while the toolbar is hidden, so the command cannot depend on a
    // visible button.
    QTest::keyClick(frame->View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ui.saveQuestions.size(), 1u);

    // Shown, then hidden from outside the menu (a floating toolbar's close box): the
    // check mark follows at once, with no poll in between.
    QAction* toggle = frame->Commands().FindAction(ID_VIEW_TOOLBAR);
    toggle->trigger();
    ASSERT_TRUE(toggle->isChecked());
    // The toolbar is closed directly, without its toggle action, so the check mark has to follow
    // the bar's own visibility.
    frame->ToolBar()->close();
    EXPECT_FALSE(toggle->isChecked());
    // Its caption when it floats: the menu's name for it.
    EXPECT_EQ(frame->ToolBar()->windowTitle(), QStringLiteral("工具栏"));
}

// Resized by the user as a tool window, a floating toolbar lines its buttons up
// along its longer side.
TEST_F(ShellTest, AFloatingToolbarFollowsTheShapeItIsGiven) {
    ASSERT_TRUE(Start());
    QToolBar* bar = Frame()->ToolBar();
    // Qt::Tool makes the bar a window of its own without a drag. Changing the window flags hides a
    // widget, so show() has to follow.
    bar->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    bar->show();
    ASSERT_TRUE(bar->isFloating());
    // 40 x 300 is taller than wide, so the buttons must stand in a column; 400 x 40 is the
    // opposite case. The orientation is read with no turn of the event loop in between, so it has
    // to change within resize() itself.
    bar->resize(40, 300);
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    bar->resize(400, 40);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
}

namespace {

// Drags a toolbar by its gripper to the global point `to`, as the user does.
void DragByGripper(QToolBar* bar, QPoint to) {
    // The style works out where the gripper is from this option. It needs the Movable feature to
    // report a handle at all, and the horizontal state to know which end of the bar the handle is
    // on.
    QStyleOptionToolBar option;
    option.initFrom(bar);
    option.features = QStyleOptionToolBar::Movable;
    if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    const QPoint grip = bar->style()->subElementRect(QStyle::SE_ToolBarHandle, &option, bar).center();
    const auto send = [bar](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        // Worked out anew for each event: the bar moves during the drag, so the same global point
        // has a different local position each time.
        const QPoint local = bar->mapFromGlobal(global);
        QMouseEvent event(type, local, local, global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    const QPoint start = bar->mapToGlobal(grip);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The first move covers 30 + 30 = 60 pixels, enough to pass the distance at which Qt takes a
    // press for a drag. Only then do the moves to the target carry the bar along. The release
    // reports no button as held, since it describes the state after the button went up.
    send(QEvent::MouseMove, start + QPoint(30, 30), Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseMove, to + QPoint(1, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}  // namespace

// The toolbar's command buttons that are on screen, and where (in the toolbar's
// coordinates).
std::vector<std::pair<QAction*, QRect>> ShownButtons(QToolBar* bar) {
    std::vector<std::pair<QAction*, QRect>> shown;
    // The search goes through nested widgets too, so a button inside an inner container is found
    // as well; mapTo then turns its position into the toolbar's coordinates.
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        // isVisibleTo asks whether the button would show inside the bar, whatever the state of the
        // bar itself. Requiring a default action leaves out helper buttons that stand for no
        // command, such as the overflow arrow.
        if (button->isVisibleTo(bar) && button->defaultAction())
            shown.emplace_back(button->defaultAction(), QRect(button->mapTo(bar, QPoint()), button->size()));
    }
    return shown;
}

// Dragged off its dock and resized, the toolbar lays all its buttons out in as many
// rows as its size needs (columns when it stands upright), with no overflow arrow;
// docked again, it is the one line it was.
TEST_F(ShellTest, AFloatingToolbarLaysItsButtonsOutInTheRowsItsSizeNeeds) {
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    QToolBar* bar = frame->ToolBar();
    // Kept for the end of the test: after floating and docking again the bar must hold the same
    // actions in the same order.
    const QList<QAction*> docked = bar->actions();
    DragByGripper(bar, frame->mapToGlobal(QPoint(300, 300)));
    QCoreApplication::processEvents();  // framed once it has landed
    ASSERT_TRUE(bar->isFloating());
    ASSERT_FALSE(bar->windowFlags() & Qt::FramelessWindowHint);

    // Rows while the bar is wider than tall, columns while it stands upright.
    struct Case {
        QSize size;
        int lines;
    };
    for (const Case c : {Case{QSize(130, 80), 2}, Case{QSize(400, 40), 1}, Case{QSize(40, 300), 1},
                         Case{QSize(80, 130), 2}}) {
        bar->resize(c.size);
        // Lets the layout react to the new size before the button positions are read.
        QCoreApplication::processEvents();
        const auto shown = ShownButtons(bar);
        ASSERT_EQ(shown.size(), 8u) << c.size.width() << "x" << c.size.height();
        std::set<int> lines;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(bar->rect().contains(shown[i].second)) << i;
            // Comparing with the earlier buttons only (j < i) checks each pair once; two buttons
            // that touch without overlapping pass.
            for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(shown[i].second.intersects(shown[j].second)) << i;
            // Buttons in one row share their top edge and buttons in one column their left edge,
            // so the number of distinct values is the number of lines. At 130 x 80 the tops are
            // collected and must give 2; at 80 x 130 the left edges are, and must give 2 as well.
            lines.insert(c.size.width() >= c.size.height() ? shown[i].second.top() : shown[i].second.left());
        }
        EXPECT_EQ(int(lines.size()), c.lines) << c.size.width() << "x" << c.size.height();
        // The arrow is found by the object name Qt gives it. A bar without one passes, and so does
        // one whose arrow is hidden.
        auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!overflow || !overflow->isVisible());
    }
    // The buttons are the commands' own: Save asks for a name.
    for (const auto& [action, rect] : ShownButtons(bar)) {
        // The action is taken from the floating button and compared by pointer, so the single
        // question below proves that the button carries the shared command and not a copy of it.
        if (action == frame->Commands().FindAction(ID_FILE_SAVE)) action->trigger();
    }
    EXPECT_EQ(ui.saveQuestions.size(), 1u);

    frame->addToolBar(Qt::TopToolBarArea, bar);
    bar->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isFloating());
    EXPECT_EQ(bar->actions(), docked);
    std::set<int> tops;
    for (const auto& [action, rect] : ShownButtons(bar)) tops.insert(rect.top());
    // One distinct top edge means one row.
    EXPECT_EQ(tops.size(), 1u);
    EXPECT_NE(bar->widgetForAction(frame->Commands().FindAction(ID_FILE_SAVE)), nullptr);
}

TEST_F(ShellTest, PrintPreviewHasACloseCommandWithItsPromptAndToolTip) {
    ASSERT_TRUE(Start());
    // Set only once the close command has been found. It fails the test if the preview never
    // opens, in which case none of the checks inside the callback would run.
    bool looked = false;
    ui.onModal = [&](QDialog& dialog) {
        auto* close = dialog.findChild<QAction*>(QStringLiteral("AFX_ID_PREVIEW_CLOSE"));
        if (!close) {
            // An ASSERT macro returns without a value and cannot be used in a callback that
            // returns an int, so the failure is recorded and the callback left by hand.
            ADD_FAILURE() << "no close command in " << dialog.windowTitle().toStdString();
            return int(QDialog::Accepted);
        }
        looked = true;
        EXPECT_EQ(close->statusTip(), QStringLiteral("关闭打印预览模式"));
        EXPECT_EQ(close->toolTip(), QStringLiteral("取消预览"));
        // A new dialog's result is already Rejected (0). Setting it to Accepted (1) first means
        // the check below passes only if the close command really ended the dialog.
        dialog.setResult(QDialog::Accepted);
        close->trigger();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);  // the preview ended
        return dialog.result();
    };
    Frame()->Commands().FindAction(ID_FILE_PRINT_PREVIEW)->trigger();
    EXPECT_TRUE(looked);
}

TEST_F(ShellTest, AboutBoxClosesByOkAndByEscape) {
    ASSERT_TRUE(Start());
    struct Case {
        bool escape;
        int result;
    };
    for (const Case c : {Case{false, QDialog::Accepted}, Case{true, QDialog::Rejected}}) {
        // Neither Accepted (1) nor Rejected (0), so a callback that never ran cannot be taken for
        // either answer.
        int result = -1;
        bool shownAndClosed = false;
        ui.onModal = [&](QDialog& dialog) {
            // Shown for real, so that it can take the key or click, and so that its being hidden
            // afterwards means it closed.
            dialog.show();
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("关于 Mozaro"));
            EXPECT_EQ(dialog.parentWidget(), Frame());
            QStringList texts;
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                // The icon's label has a picture and no text; leaving out empty labels keeps it
                // from being counted below.
                if (!label->text().isEmpty()) texts << label->text();
            }
            EXPECT_TRUE(texts.contains(QStringLiteral("Mozaro Version 1.0")));
            EXPECT_EQ(texts.size(), 2);  // the version and a second line
            const QLabel* icon = dialog.findChild<QLabel*>(QStringLiteral("icon"));
            EXPECT_TRUE(icon && !icon->pixmap().isNull());
            auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("IDOK"));
            // Being the default button is what makes Enter press it. The test for null comes
            // first, so a missing button is a failure and not a crash.
            EXPECT_TRUE(ok && ok->text() == QStringLiteral("确定") && ok->isDefault());
            if (c.escape) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            } else if (ok) {
                QTest::mouseClick(ok, Qt::LeftButton);
            }
            shownAndClosed = !dialog.isVisible();
            result = dialog.result();
            // Handed back as the dialog's outcome: OK must give Accepted and Escape Rejected,
            // which the table's second value checks after the command returns.
            return result;
        };
        Frame()->Commands().FindAction(ID_APP_ABOUT)->trigger();
        EXPECT_TRUE(shownAndClosed) << c.escape;
        EXPECT_EQ(result, c.result) << c.escape;
    }
}

TEST_F(ShellTest, AboutBoxControlsFitTheBoxAndShowTheirWholeText) {
    ASSERT_TRUE(Start());
    bool checked = false;
    ui.onModal = [&](QDialog& dialog) {
        // Starts at (0, 0) because a child's geometry is relative to its parent, not to the
        // screen.
        const QRect box(QPoint(0, 0), dialog.size());
        for (QWidget* child : dialog.findChildren<QWidget*>()) {
            EXPECT_TRUE(box.contains(child->geometry())) << child->objectName().toStdString();
            if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
                // A label narrower than its size hint would cut off its text.
                EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
            }
        }
        // Without this flag the test would pass unnoticed if the box never came up.
        checked = true;
        return int(QDialog::Accepted);
    };
    Frame()->Commands().FindAction(ID_APP_ABOUT)->trigger();
    EXPECT_TRUE(checked);
}

TEST_F(ShellTest, ExitClosesTheWindowWithoutAQuestion) {
    ASSERT_TRUE(Start());
    Frame()->Commands().FindAction(ID_APP_EXIT)->trigger();
    // Exit closes the window but does not destroy it: the frame can still be asked here, as the
    // application object lives until TearDown.
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.modalTitles.empty());
}

}  // namespace
