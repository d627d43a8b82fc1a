#pragma once

#include <Qt>

#include <span>

// The shapes of the menu, accelerator and toolbar resources. The program keeps
// its resources as constant tables of these; CommandUi builds the widgets.

// One item of a popup menu. A null text is a separator. A grayed item is a
// placeholder that stays disabled and runs nothing.
struct MenuItem {
    const char* text;  // UTF-8, used as it stands (tab column and & mnemonic included)
    int id;
    bool grayed = false;
};

struct MenuPopup {
    const char* title;  // UTF-8, with its & mnemonic
    std::span<const MenuItem> items;
};

// One accelerator: a key with its modifiers, bound to a command id.
struct Accelerator {
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    int id;
};

// Toolbar entries; id 0 (ID_SEPARATOR) is a separator, every other entry a
// button taking the next image of the toolbar's picture strip.
struct ToolBarEntry {
    int id;
};
