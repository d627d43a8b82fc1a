#include "app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

#include "app/MozaroResources.h"
#include "app/Resource.h"
#include "platform/framework/IndicatorStatusBar.h"
#include "platform/framework/LockKeyState.h"
#include "platform/framework/RecentFileList.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/ToolButtonRows.h"
#include "platform/framework/X11WindowType.h"
#include "view/CMozaroView.h"

namespace {

// How often the lock-key panes are brought up to date, in milliseconds. Qt signals no
// change of the lock keys' states, so they are polled; everything else is refreshed
// when something changes it.
constexpr int kLockKeyPollMs = 250;

bool MenuIsOpen() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }

}  // namespace

CMainFrame::CMainFrame(const StringTable& strings)
    : m_strings(strings), m_commands(*this, strings, m_router), m_pView(new CMozaroView(this)),
      m_pLockKeyTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("CMainFrame"));
    setCentralWidget(m_pView);
    m_pView->SetStrings(&m_strings);
    m_commands.SetAfterCommand([this](int id) {
        emit CommandRouted(id);
        UpdateCommandUi();
    });
    connect(m_pLockKeyTimer, &QTimer::timeout, this, &CMainFrame::UpdateLockKeys);
    m_pLockKeyTimer->start(kLockKeyPollMs);
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::OnCreate() {
    m_commands.BuildMenuBar(*menuBar(), MozaroResources::MainMenu());
    m_commands.AddAccelerators(MozaroResources::Accelerators());
    for (QAction* popup : menuBar()->actions()) {
        QMenu* menu = popup->menu();
        if (!menu) continue;
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUi);
        // Once the last popup has closed the message pane goes back to idle.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (!MenuIsOpen() && m_pStatusBar) m_pStatusBar->ShowIdle();
            });
        });
    }

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("AFX_IDW_TOOLBAR"));
    if (!m_commands.BuildToolBar(*m_pToolBar, MozaroResources::ToolBar(), MozaroResources::ToolBarStrip(),
                                 MozaroResources::kToolBarImageSize)) {
        return false;
    }
    m_pToolBar->setMovable(true);
    m_pToolBar->setFloatable(true);
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_pToolBar->installEventFilter(this);
    // The toolbar can also be hidden from outside the View menu (a floating toolbar's
    // close box); the menu's check mark follows.
    connect(m_pToolBar, &QToolBar::visibilityChanged, this, &CMainFrame::UpdateCommandUi);
    connect(m_pToolBar, &QToolBar::topLevelChanged, this, [this](bool floating) {
        if (!floating) SetToolBarRows(false);
    });
    // A floating toolbar's caption: the View menu's name for it, without its
    // mnemonic ("工具栏(&T)" gives "工具栏").
    if (QAction* toggle = m_commands.FindAction(ID_VIEW_TOOLBAR)) {
        m_pToolBar->setWindowTitle(toggle->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)|&"))));
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);

    m_pStatusBar = new IndicatorStatusBar(this);
    m_pStatusBar->setObjectName(QStringLiteral("AFX_IDW_STATUS_BAR"));
    if (!m_pStatusBar->SetIndicators(MozaroResources::Indicators(), m_strings)) return false;
    m_pStatusBar->SetIdleText(m_strings.Text(AFX_IDS_IDLEMESSAGE));
    m_pStatusBar->ShowIdle();
    setStatusBar(m_pStatusBar);

    for (const int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) m_commands.Action(id)->setCheckable(true);
    UpdateCommandUi();
    return true;
}

void CMainFrame::SetCommandChain(CommandTarget* document, CommandTarget* application) {
    m_router.SetChain({m_pView, document, this, application});
    UpdateCommandUi();
}

void CMainFrame::UpdateCommandUi() {
    if (m_pRecentFiles) {
        if (QAction* placeholder = m_commands.GrayedItem(ID_FILE_MRU_FILE1)) {
            m_pRecentFiles->UpdateMenu(*placeholder, m_commands, QDir::currentPath());
        }
    }
    m_commands.UpdateEnabled();
    if (QAction* toggle = m_commands.FindAction(ID_VIEW_TOOLBAR); toggle && m_pToolBar) {
        toggle->setChecked(!m_pToolBar->isHidden());
    }
    if (QAction* toggle = m_commands.FindAction(ID_VIEW_STATUS_BAR); toggle && m_pStatusBar) {
        toggle->setChecked(!m_pStatusBar->isHidden());
    }
    UpdateLockKeys();
}

void CMainFrame::UpdateLockKeys() {
    if (m_pStatusBar) m_pStatusBar->UpdateIndicators(LockKeyState::Current());
}

const CommandTable<CMainFrame>& CMainFrame::CommandHandlers() {
    // clang-format off
    static constexpr CommandRow<CMainFrame> kRows[] = {
        {ID_VIEW_TOOLBAR, &CMainFrame::OnViewToolBar},
        {ID_VIEW_STATUS_BAR, &CMainFrame::OnViewStatusBar},
    };
    // clang-format on
    static constexpr CommandTable<CMainFrame> kTable{kRows};
    return kTable;
}

void CMainFrame::OnViewToolBar() {
    if (m_pToolBar) m_pToolBar->setVisible(m_pToolBar->isHidden());
}

void CMainFrame::OnViewStatusBar() {
    if (m_pStatusBar) m_pStatusBar->setVisible(m_pStatusBar->isHidden());
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        ShowPrompt(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::FrameFloatingToolBar() {
    // Qt floats a toolbar as a bare window; once it has landed (not while it is being
    // dragged, when it bypasses the window manager), it becomes a tool window with a
    // caption and a close box that the window manager lets the user resize.
    if (!m_pToolBar || !m_pToolBar->isFloating() || m_pToolBar->isHidden()) return;
    const Qt::WindowFlags flags = m_pToolBar->windowFlags();
    if (!(flags & Qt::FramelessWindowHint) || (flags & Qt::X11BypassWindowManagerHint)) return;
    const QRect area = m_pToolBar->geometry();
    m_pToolBar->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_pToolBar->setGeometry(area);
    // A toolbar-typed window: no minimise or maximise where the window manager
    // decides its buttons by type.
    X11WindowType::MarkAsToolBar(*m_pToolBar);
    SetToolBarRows(true);
    m_pToolBar->show();
}

void CMainFrame::SetToolBarRows(bool rows) {
    if (!m_pToolBar || rows == (m_pToolBarRows != nullptr)) return;
    if (rows) {
        m_toolBarActions = m_pToolBar->actions();
        m_pToolBar->clear();  // the actions stay, and the toolbar's separators with them
        m_pToolBarRows = new QWidgetAction(m_pToolBar);
        m_pToolBarRows->setDefaultWidget(new ToolButtonRows(*m_pToolBar, m_toolBarActions));
        m_pToolBar->addAction(m_pToolBarRows);
    } else {
        m_pToolBar->removeAction(m_pToolBarRows);
        delete m_pToolBarRows;  // with the rows and their buttons
        m_pToolBarRows = nullptr;
        m_pToolBar->addActions(m_toolBarActions);
        m_toolBarActions.clear();
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    const bool framed = m_pToolBar && !(m_pToolBar->windowFlags() & Qt::FramelessWindowHint);
    if (watched == m_pToolBar && event->type() == QEvent::Show) {
        // Docked again, or floating in a frame the user can resize.
        if (!m_pToolBar->isFloating() || framed) SetToolBarRows(m_pToolBar->isFloating());
    }
    if (watched == m_pToolBar && event->type() == QEvent::Show && m_pToolBar->isFloating()) {
        if (m_pToolBar->windowFlags() & Qt::FramelessWindowHint) {
            // Not from inside the show itself: the new flags make a new window.
            QTimer::singleShot(0, this, &CMainFrame::FrameFloatingToolBar);
        } else {
            // Shown again after its close box hid it: the type goes with every
            // mapping, and this event comes just before it.
            X11WindowType::MarkAsToolBar(*m_pToolBar);
        }
    }
    if (watched == m_pToolBar && event->type() == QEvent::Resize && m_pToolBar->isFloating() &&
        !(m_pToolBar->windowFlags() & Qt::FramelessWindowHint)) {
        // Resized by the user: the buttons run along the longer side.
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        const Qt::Orientation along = size.height() > size.width() ? Qt::Vertical : Qt::Horizontal;
        if (m_pToolBar->orientation() != along) m_pToolBar->setOrientation(along);
    }
    // A floating toolbar is a window of its own, so its buttons' prompts would not
    // reach the frame; they are caught on the way.
    if (watched == m_pToolBar && event->type() == QEvent::StatusTip) {
        ShowPrompt(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::ShowPrompt(const QString& prompt) {
    if (!m_pStatusBar) return;
    // An item without a prompt leaves the pane empty while its menu is open;
    // leaving a button brings the idle text back.
    if (prompt.isEmpty() && !MenuIsOpen()) {
        m_pStatusBar->ShowIdle();
    } else {
        m_pStatusBar->SetPrompt(prompt);
    }
}
