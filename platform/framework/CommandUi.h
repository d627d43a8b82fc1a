#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <map>
#include <span>
#include <utility>

#include "platform/framework/CommandTables.h"

class CommandRouter;
class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;
class StringTable;

// Builds menus, accelerators and toolbar buttons from the resource tables around
// one action per command id. Every action belongs to the window, so its keys work
// whether or not its menu or toolbar is shown, and triggering it routes the id.
class CommandUi {
public:
    CommandUi(QWidget& window, const StringTable& strings, const CommandRouter& router);

    // The routed action of the id, made on first use: status tip from the
    // prompt, tool tip from the second line of the id's string.
    QAction* Action(int id);
    // The action of the id if it exists, else null.
    QAction* FindAction(int id) const;
    // The grayed placeholder item of the id, if the menu has one.
    QAction* GrayedItem(int id) const;

    void BuildMenuBar(QMenuBar& menuBar, std::span<const MenuPopup> popups);
    void AddAccelerators(std::span<const Accelerator> accelerators);
    // Cuts the strip into images of imageSize, in order; false when the strip
    // holds fewer images than the buttons need.
    bool BuildToolBar(QToolBar& toolBar, std::span<const ToolBarEntry> entries, const QImage& strip, QSize imageSize);

    // Enables exactly the actions whose command some target handles.
    void UpdateEnabled();

    // Runs after every command an action has routed, with its id.
    void SetAfterCommand(std::function<void(int)> afterCommand) { m_afterCommand = std::move(afterCommand); }

private:
    QWidget& m_window;
    const StringTable& m_strings;
    const CommandRouter& m_router;
    std::map<int, QAction*> m_actions;
    std::map<int, QAction*> m_grayed;
    std::function<void(int)> m_afterCommand;
};
