#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/HugePages.h"
#include "core/LargeBuffers.h"
#include "lab/window/LabTranslations.h"
#include "lab/window/LabWindow.h"

int main(int argc, char* argv[]) {
    LargeBuffers::SetLargeBufferHook(&AdviseHugePages);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Mozaro"));
    QApplication::setApplicationName(QStringLiteral("Mozaro Lab"));
    QApplication::setDesktopFileName(QStringLiteral("mozaro-lab"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lab/mozaro-lab.svg")));

    // The lab's texts in the system's language where a translation exists, and Qt's
    // own (dialog buttons) with them.
    QTranslator lab;
    if (LabTranslations::Load(lab, QLocale())) QApplication::installTranslator(&lab);
    QTranslator qt;
    if (qt.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt);

    LabWindow window;
    window.show();
    const QStringList args = QApplication::arguments();
    // A session file reopens its session; anything else is a picture.
    if (args.size() > 1 && args[1].endsWith(QStringLiteral(".mozlab"), Qt::CaseInsensitive)) {
        window.OpenSession(args[1]);
    } else if (args.size() > 1) {
        window.OpenFileInBackground(args[1]);
    }
    return QApplication::exec();
}
