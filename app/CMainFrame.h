#pragma once

#include <QList>
#include <QMainWindow>

#include "platform/framework/CommandRouter.h"
#include "platform/framework/CommandTable.h"
#include "platform/framework/CommandUi.h"

class CMozaroView;
class IndicatorStatusBar;
class QAction;
class QTimer;
class QToolBar;
class QWidgetAction;
class RecentFileList;
class StringTable;

// The main window: menu, accelerators, a dockable toolbar, the status bar with
// its four panes, and the one view as its client. It routes every command along
// view, document, frame and application, and shows the View menu's bars.
class CMainFrame : public QMainWindow, public TableCommandTarget<CMainFrame> {
    Q_OBJECT

public:
    explicit CMainFrame(const StringTable& strings);
    ~CMainFrame() override;

    // Builds menu, accelerators, toolbar and status bar and docks the toolbar at
    // the top; false when any of them cannot be made.
    bool OnCreate();
    // The commands go to the view, the document, this frame, then the application.
    void SetCommandChain(CommandTarget* document, CommandTarget* application);
    // The list shown in the File menu in place of its grayed placeholder.
    void SetRecentFileList(const RecentFileList* recentFiles) { m_pRecentFiles = recentFiles; }

    // Enabled and checked states, recent-file entries and lock panes, brought up
    // to date; runs when a menu opens, after every routed command, when the
    // recent-file list or a bar's visibility changes. (The lock panes alone are
    // also polled: see UpdateLockKeys.)
    void UpdateCommandUi();

    CMozaroView* View() const { return m_pView; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    IndicatorStatusBar* StatusBar() const { return m_pStatusBar; }
    CommandUi& Commands() { return m_commands; }
    const CommandRouter& Router() const { return m_router; }

    // The View menu's two bars.
    static const CommandTable<CMainFrame>& CommandHandlers();
    void OnViewToolBar();
    void OnViewStatusBar();

signals:
    // A command that reached its handler through a menu, a key or a button.
    void CommandRouted(int id);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // No context menu of bars: the View menu shows and hides them.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void ShowPrompt(const QString& prompt);
    // The CAP, NUM and SCRL panes, on a short timer.
    void UpdateLockKeys();
    // Gives a floating toolbar a caption, a close box and a resizable frame.
    void FrameFloatingToolBar();
    // Floating and framed, the toolbar's buttons go into rows that follow its size
    // (ToolButtonRows, in the toolbar's place); docked, back into its own line.
    void SetToolBarRows(bool rows);

    const StringTable& m_strings;
    CommandRouter m_router;
    CommandUi m_commands;
    CMozaroView* m_pView;
    QToolBar* m_pToolBar = nullptr;
    // While the buttons are in rows: the rows, and the toolbar's own actions.
    QWidgetAction* m_pToolBarRows = nullptr;
    QList<QAction*> m_toolBarActions;
    IndicatorStatusBar* m_pStatusBar = nullptr;
    const RecentFileList* m_pRecentFiles = nullptr;
    QTimer* m_pLockKeyTimer;
};
