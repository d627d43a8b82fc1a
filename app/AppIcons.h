#pragma once

#include <QIcon>
#include <QImage>

// The program's icons, painted here in the 16 standard colours: the application
// icon (a framed mosaic, at 48, 32 and 16 pixels) and the document icon (a page
// carrying a small mosaic, at 32 and 16 pixels).
namespace AppIcons {

QImage PaintApplicationIcon(int size);
QImage PaintDocumentIcon(int size);

// The application icon with all three sizes, for windows and the About box.
QIcon ApplicationIcon();

}  // namespace AppIcons
