#include <QApplication>

#include "app/CMozaroApp.h"
#include "core/HugePages.h"
#include "core/LargeBuffers.h"

int main(int argc, char* argv[]) {
    // A large picture's buffers and its codecs' run to hundreds of megabytes.
    LargeBuffers::SetLargeBufferHook(&AdviseHugePages);
    QApplication application(argc, argv);
    // The application object lives inside main, after Qt's own, so that its
    // windows are gone before Qt shuts down.
    CMozaroApp theApp;
    if (!theApp.InitInstance(QCoreApplication::arguments().mid(1))) return 1;
    return QApplication::exec();
}
