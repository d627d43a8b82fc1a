// Writes the program's icons as PNG files for the desktop's icon theme:
// <dir>/apps/<size>/mozaro.png and <dir>/mimetypes/<size>/application-x-mozaro-document.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

#include "app/AppIcons.h"

namespace {

// Makes the folder with any missing parents, then saves the image there as PNG. A folder that
// already exists counts as success, so the tool can run again over its own output.
bool Write(const QImage& image, const QString& dir, const QString& kind, int size, const QString& name) {
    const QString folder = QStringLiteral("%1/%2/%3").arg(dir, kind).arg(size);
    if (!QDir().mkpath(folder)) return false;
    return image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
}

}  // namespace

int main(int argc, char* argv[]) {
    // Must exist before QCoreApplication::arguments() is called, which needs an application
    // object.
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The list starts with the program's name, so a count of two means exactly one folder was
    // given.
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: mozaro_paint_icons <output folder>\n");
        return 2;
    }
    const QString dir = arguments.at(1);
    bool ok = true;
    for (const int size : {16, 32, 48}) {
        // Write stands left of && so that it runs even after an earlier failure: one unwritable
        // size doesn't stop the others, and ok stays false once it has become false.
        ok = Write(AppIcons::PaintApplicationIcon(size), dir, QStringLiteral("apps"), size, QStringLiteral("mozaro")) &&
             ok;
    }
    for (const int size : {16, 32}) {
        ok = Write(AppIcons::PaintDocumentIcon(size), dir, QStringLiteral("mimetypes"), size,
                   QStringLiteral("application-x-mozaro-document")) &&
             ok;
    }
    if (!ok) std::fprintf(stderr, "mozaro_paint_icons: cannot write the icons under %s\n", qPrintable(dir));
    return ok ? 0 : 1;
}
