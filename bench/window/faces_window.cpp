// The second yardstick: the minimal window with one line of text in each of
// the three faces servoprog's window shows (its display face at the
// headings' size, its log face and its default face), looked up as
// servoprog looks them up and drawn by plain labels. What it costs beyond the
// minimal window is what text in those faces costs, before any control,
// artwork or style: the least servoprog's window can cost while it keeps its
// look.
#include "first_paint.h"
#include "theme.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    auto fontConfiguration = theme::loadFontConfiguration();
    QApplication app(argc, argv);
    theme::installFontSubstitutes();
    fontConfiguration.wait();
    QWidget window;
    window.resize(652, 577);
    const QFont faces[] = {theme::displayFont(17), theme::font(theme::logFace, 11),
                           theme::font(theme::defaultFace, 11)};
    int top = 16;
    for (const QFont& face : faces) {
        auto* line = new QLabel("Programming Software V1.0", &window);
        line->setFont(face);
        line->move(16, top);
        top += 32;
    }
    first_paint::watch(window);
    window.show();
    return app.exec();
}
