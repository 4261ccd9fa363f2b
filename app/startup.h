// The window's own command-line options.
#pragma once

#include "devices/devices.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <string>

struct Options {
    // Set by --emulate; an empty string keeps the virtual servo in memory.
    std::optional<std::string> emulate;
    bool help = false;  // --help: print the usage and stop
};

// Reads the program's own options (Qt has taken its own by then). On a
// mistake returns nullopt and sets `error` to a message for the user.
std::optional<Options> parseOptions(const QStringList& arguments, QString& error);

inline constexpr const char* kUsage =
    "usage: servoprog [--emulate[=FILE]]\n"
    "  --emulate        use a virtual adapter with a virtual servo\n"
    "  --emulate=FILE   the same, keeping the virtual servo's state in FILE\n";

// The devices the options choose: the virtual adapter with a family-A servo
// under --emulate[=FILE], the machine's HID devices otherwise.
servoprog::DeviceChoice deviceChoice(const Options& options);
