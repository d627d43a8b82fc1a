#pragma once

// The one setting the view keeps: the print preview's one- or two-page choice (1 or
// 2), under the program's settings (app/Settings.h lists every key).
namespace Settings {

inline constexpr char kPreviewPages[] = "Settings/PreviewPages";

}  // namespace Settings
