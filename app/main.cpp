// servoprog: the servo programmer's window.
#include "Unit1.h"
#include "application.h"
#include "first_paint.h"
#include "startup.h"
#include "theme.h"

#include "base/error.h"

#include <cstdio>

namespace {

// What the options ask for that needs no window; the exit code when the
// program ends here.
std::optional<int> answerWithoutWindow(const std::optional<Options>& options, const QString& error) {
    if (!options) {
        std::fprintf(stderr, "servoprog: %s\n%s", qPrintable(error), kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::puts("servoprog " SERVOPROG_VERSION);
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // The usage, the version and a mistake in the options answer where no
    // display can be opened (over ssh, say): the application object needs one.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    std::optional<Options> options = parseOptions(arguments, error);
    const bool display = displayNamed(arguments);
    // With a display, what looks like a mistake may be one of Qt's options.
    if (options || !display) {
        if (const auto code = answerWithoutWindow(options, error)) return *code;
    }
    if (!display) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    auto fontConfiguration = theme::loadFontConfiguration();
    ServoApplication app(argc, argv);
    if (!options) {
        options = parseOptions(app.arguments().mid(1), error);
        if (const auto code = answerWithoutWindow(options, error)) return *code;
    }
    // A core error at start-up (a virtual servo's state file that is not
    // valid, no udev) is shown in the error box, and the program still ends
    // normally.
    try {
        theme::installFontSubstitutes();
        fontConfiguration.wait();
        servoprog::Devices devices(deviceChoice(*options));
        TForm1 form(devices.controller(), devices.clock());
        first_paint::watch(form);
        form.show();
        app.exec();
    } catch (const servoprog::Error& e) {
        ServoApplication::showError(QString::fromUtf8(e.what()));
    }
    return 0;
}
