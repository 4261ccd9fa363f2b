// servoprog-grab OUT.png [--settle=MS] [servoprog options]: starts the window
// as servoprog would, lets it run for a moment (so an emulated servo is
// found and read) and saves what it shows. scripts/screenshot runs it under
// a virtual display.
#include "Unit1.h"
#include "application.h"
#include "startup.h"
#include "theme.h"

#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    ServoApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith("-")) {
        std::fprintf(stderr, "usage: servoprog-grab OUT.png [--settle=MS] [--emulate[=FILE]]\n");
        return 2;
    }
    const QString out = args.takeFirst();
    int settleMs = 1500;
    if (!args.isEmpty() && args.first().startsWith("--settle=")) settleMs = args.takeFirst().mid(9).toInt();
    QString error;
    const auto options = parseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "servoprog-grab: %s\n", qPrintable(error));
        return 2;
    }

    theme::installFontSubstitutes();
    servoprog::Devices devices(deviceChoice(*options));
    TForm1 form(devices.controller(), devices.clock());
    form.show();
    int status = 1;
    QTimer::singleShot(settleMs, &form, [&] {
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
