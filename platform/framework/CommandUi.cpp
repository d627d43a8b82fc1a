/*
 * Turns the resource tables into menu items, keys and toolbar buttons that share one action per
 * id, so a change of enabled state shows in all of them at once. The builders get their actions
 * through Action, which makes one when an id is first met, so they can run in any order. A
 * triggered action goes through the router and then to the after-command hook. UpdateEnabled puts
 * every action's id to the router again.
 */
#include "platform/framework/CommandUi.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>
#include <QWidget>

#include "platform/framework/CommandRouter.h"
#include "platform/framework/MenuCheckStyle.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/StringTable.h"

CommandUi::CommandUi(QWidget& window, const StringTable& strings, const CommandRouter& router)
    : m_window(window), m_strings(strings), m_router(router) {}

QAction* CommandUi::Action(int id) {
    if (QAction* existing = FindAction(id)) return existing;
    auto* action = new QAction(&m_window);
    action->setStatusTip(m_strings.Prompt(id));
    const QString toolTip = m_strings.ToolTip(id);
    action->setText(toolTip);
    if (!toolTip.isEmpty()) action->setToolTip(toolTip);
    action->setEnabled(m_router.IsHandled(id));
    // Menus and the toolbar show the action; the window holds it so that its keys
    // stay live while those are hidden.
    m_window.addAction(action);
    // Route asks the chain again, so an id that lost its target since the last UpdateEnabled does
    // nothing and skips the hook. The connection lasts as long as the window and the action, and
    // the lambda holds this object, which must therefore outlive their use.
    QObject::connect(action, &QAction::triggered, &m_window, [this, id] {
        if (m_router.Route(id) && m_afterCommand) m_afterCommand(id);
    });
    m_actions[id] = action;
    return action;
}

QAction* CommandUi::FindAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QAction* CommandUi::GrayedItem(int id) const {
    const auto it = m_grayed.find(id);
    return it == m_grayed.end() ? nullptr : it->second;
}

void CommandUi::BuildMenuBar(QMenuBar& menuBar, std::span<const MenuPopup> popups) {
    // Checked items show a check mark only, unchecked ones nothing (the menu bar owns
    // the style).
    auto* checkStyle = new MenuCheckStyle;
    checkStyle->setParent(&menuBar);
    for (const MenuPopup& popup : popups) {
        QMenu* menu = menuBar.addMenu(QString::fromUtf8(popup.title));
        menu->setStyle(checkStyle);
        for (const MenuItem& item : popup.items) {
            if (!item.text) {
                menu->addSeparator();
            } else if (item.grayed) {
                auto* placeholder = new QAction(QString::fromUtf8(item.text), menu);
                placeholder->setStatusTip(m_strings.Prompt(item.id));
                placeholder->setEnabled(false);
                menu->addAction(placeholder);
                // Kept apart from m_actions, so UpdateEnabled never enables a placeholder. If an
                // id is grayed twice, the later item is the one found.
                m_grayed[item.id] = placeholder;
            } else {
                QAction* action = Action(item.id);
                // Replaces the tool tip text that Action set. The action is shared, so an id
                // listed in two popups shows the later text in both.
                action->setText(QString::fromUtf8(item.text));
                menu->addAction(action);
            }
        }
        // Enabled states are brought up to date whenever a popup opens.
        QObject::connect(menu, &QMenu::aboutToShow, &m_window, [this] { UpdateEnabled(); });
    }
}

void CommandUi::AddAccelerators(std::span<const Accelerator> accelerators) {
    for (const Accelerator& accelerator : accelerators) {
        QAction* action = Action(accelerator.id);
        // setShortcuts replaces the whole list, so the new key is added to the present ones; an id
        // with two rows in the table keeps both keys.
        QList<QKeySequence> keys = action->shortcuts();
        keys.append(QKeySequence(QKeyCombination(accelerator.modifiers, accelerator.key)));
        action->setShortcuts(keys);
        // The accelerator table is the window's: keys work wherever the focus is
        // inside the main window.
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

bool CommandUi::BuildToolBar(QToolBar& toolBar, std::span<const ToolBarEntry> entries, const QImage& strip,
                             QSize imageSize) {
    int image = 0;
    for (const ToolBarEntry& entry : entries) {
        if (entry.id != ID_SEPARATOR) ++image;
    }
    // Checked before the toolbar is touched, so a refusal leaves it unchanged. Three buttons of 16
    // pixels need a strip at least 48 wide.
    if (strip.isNull() || imageSize.isEmpty() || strip.height() < imageSize.height() ||
        strip.width() < image * imageSize.width()) {
        return false;
    }
    toolBar.setIconSize(imageSize);
    toolBar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    // From here the index of the next picture. Separators do not advance it: button, separator,
    // button at 16 pixels cuts at x = 0 and x = 16.
    image = 0;
    for (const ToolBarEntry& entry : entries) {
        if (entry.id == ID_SEPARATOR) {
            toolBar.addSeparator();
            continue;
        }
        QAction* action = Action(entry.id);
        const QImage picture = strip.copy(image * imageSize.width(), 0, imageSize.width(), imageSize.height());
        action->setIcon(QIcon(QPixmap::fromImage(picture)));
        action->setIconVisibleInMenu(false);  // menus show text only
        toolBar.addAction(action);
        ++image;
    }
    return true;
}

void CommandUi::UpdateEnabled() {
    for (const auto& [id, action] : m_actions) {
        // A disabled action ignores its keys too, so a command that gains a target stays dead to
        // the keyboard until this has run.
        const bool enabled = m_router.IsHandled(id);
        if (action->isEnabled() != enabled) action->setEnabled(enabled);
    }
}
