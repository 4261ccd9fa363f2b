// servoprog-grab OUT.png [--settle=MS] [servoprog options]: starts the window as
// servoprog would, lets it run for a moment (so an emulated servo can be found)
// and saves what it shows. scripts/screenshot runs it under a virtual display.
#include "Unit1.h"
#include "application.h"
#include "theme.h"

#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    ServoApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith("-")) {
        std::fprintf(stderr, "usage: servoprog-grab OUT.png [--settle=MS] [servoprog options]\n");
        return 2;
    }
    const QString out = args.takeFirst();
    int settleMs = 1500;
    for (const QString& arg : args)
        if (arg.startsWith("--settle=")) settleMs = arg.mid(9).toInt();

    theme::installFontSubstitutes();
    TForm1 form;
    form.show();
    int status = 1;
    QTimer::singleShot(settleMs, [&] {
        if (form.grab().save(out)) {
            status = 0;
        } else {
            std::fprintf(stderr, "servoprog-grab: cannot write %s\n", qPrintable(out));
        }
        app.quit();
    });
    app.exec();
    return status;
}
