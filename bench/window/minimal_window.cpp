// The yardstick for servoprog's start-up: the least a Qt Widgets program
// does to show a window of servoprog's size, with the same first-paint hook.
#include "first_paint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(652, 577);
    first_paint::watch(window);
    window.show();
    return app.exec();
}
