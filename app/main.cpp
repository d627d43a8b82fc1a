#include <QApplication>

#include "app/CMozaroApp.h"
#include "core/CodecMemory.h"
#include "core/HugePages.h"

int main(int argc, char* argv[]) {
    // The codecs' buffers run to hundreds of megabytes for a large picture.
    CodecMemory::SetLargeBufferHook(&AdviseHugePages);
    QApplication application(argc, argv);
    // The application object lives inside main, after Qt's own, so that its
    // windows are gone before Qt shuts down.
    CMozaroApp theApp;
    if (!theApp.InitInstance(QCoreApplication::arguments().mid(1))) return 1;
    return QApplication::exec();
}
