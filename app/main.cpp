// servoprog: the servo programmer's window.
#include "Unit1.h"
#include "application.h"
#include "first_paint.h"
#include "startup.h"
#include "theme.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    // The usage and version must print where no display can be opened (over
    // ssh, say), and the application object needs one.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("servoprog " SERVOPROG_VERSION);
            return 0;
        }
    }
    auto fontConfiguration = theme::loadFontConfiguration();
    ServoApplication app(argc, argv);
    QString error;
    const auto options = parseOptions(app.arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "servoprog: %s\n%s", qPrintable(error), kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // As the application object would, anything that escapes start-up is
    // shown in the error box, and the program still ends normally.
    try {
        theme::installFontSubstitutes();
        fontConfiguration.wait();
        servoprog::Devices devices(deviceChoice(*options));
        TForm1 form(devices.controller(), devices.clock());
        first_paint::watch(form);
        form.show();
        app.exec();
    } catch (...) {
        app.showException(std::current_exception());
    }
    return 0;
}
