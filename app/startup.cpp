/*
 * Interprets the command line without Qt's application object: the arguments become an Options
 * value or an error text. The emulate choice becomes the device choice, and displayNamed judges
 * whether a display can open.
 */
#include "startup.h"

std::optional<Options> parseOptions(const QStringList& arguments, QString& error) {
    Options options;
    for (const QString& arg : arguments) {
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--emulate") {
            // A bare --emulate gives an empty name, while --emulate= with nothing after it is an
            // error.
            options.emulate = std::string();
        } else if (arg.startsWith("--emulate=")) {
            // mid(10) drops the ten characters of "--emulate="; a later emulate option replaces an
            // earlier one.
            options.emulate = arg.mid(10).toStdString();
            if (options.emulate->empty()) {
                error = "--emulate= needs a file name";
                return std::nullopt;
            }
        } else {
            error = QString("unknown option %1").arg(arg);
            return std::nullopt;
        }
    }
    return options;
}

servoprog::DeviceChoice deviceChoice(const Options& options) {
    return {options.emulate, {}};
}

bool displayNamed(const QStringList& arguments) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_WASM)
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return arguments.contains("-platform") || arguments.contains("--platform");
#else
    // The desktop is always there.
    Q_UNUSED(arguments);
    return true;
#endif
}
