#pragma once

#include <QImage>
#include <QSize>

#include <span>

#include "platform/framework/CommandTables.h"
#include "platform/framework/StringTable.h"

// The program's resources as data: string table, menu 128, accelerator table
// 128, toolbar 128 with its picture strip, and the status bar's indicators.
namespace MozaroResources {

// The string table, and its entries in the order written.
StringTable Strings();
std::span<const StringTable::Entry> StringEntries();

std::span<const MenuPopup> MainMenu();
std::span<const Accelerator> Accelerators();
std::span<const ToolBarEntry> ToolBar();
// The toolbar's eight 16 x 15 images side by side, 16 colours.
QImage ToolBarStrip();
constexpr QSize kToolBarImageSize{16, 15};

// The panes of the status bar, message pane first.
std::span<const int> Indicators();

}  // namespace MozaroResources
