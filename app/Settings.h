#pragma once

#include <QString>

#include "view/ViewSettings.h"

// Every settings key the program reads or writes, in one place. Qt keeps the settings
// under the organisation name, then the application name (string 57344); the keys
// below are relative to that.
namespace Settings {

// The organisation name the settings are kept under.
inline constexpr char kRegistryKey[] = "应用程序向导生成的本地应用程序";

// The recent-file list: group "Recent File List", entries "File1" to "File4", newest first.
inline constexpr char kRecentFileSection[] = "Recent File List";
inline constexpr char kRecentFileEntry[] = "File%1";
inline constexpr int kRecentFileCount = 4;

// The print preview's one- or two-page choice: kPreviewPages, in view/ViewSettings.h.

// The size the user last gave the Open and Save As dialogs (Qt's own dialogs only).
inline constexpr char kFileDialogSize[] = "Settings/FileDialogSize";

// The full key of recent-file entry n (1-based), as one QSettings key.
inline QString RecentFileKey(int n) {
    return QStringLiteral("%1/%2").arg(QString::fromUtf8(kRecentFileSection),
                                       QString::fromUtf8(kRecentFileEntry).arg(n));
}

}  // namespace Settings
