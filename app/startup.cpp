#include "startup.h"

#include "link/hidraw_controller.h"

std::optional<Options> parseOptions(const QStringList& arguments, QString& error) {
    Options options;
    for (const QString& arg : arguments) {
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--emulate") {
            options.emulate = std::string();
        } else if (arg.startsWith("--emulate=")) {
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

Devices::Devices(const Options& options) {
    if (options.emulate) {
        emulator_ = std::make_unique<servoprog::Emulator>(clock_, *options.emulate);
    } else {
        system_ = std::make_unique<servoprog::HidrawController>();
    }
}

servoprog::HidController& Devices::controller() {
    if (emulator_) return emulator_->controller();
    return *system_;
}
