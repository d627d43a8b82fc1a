#include <QApplication>
#include <QMainWindow>

#include "view/CMozaroView.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Untitled - Mozaro"));
    window.setCentralWidget(new CMozaroView(&window));
    window.show();
    return app.exec();
}
