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
    bool help = false;     // --help: print the usage and stop
    bool version = false;  // --version: print the version and stop
};

// Reads the program's own options. Before the application object exists Qt's
// own options (-platform, -style ...) are still among them and count as
// mistakes; the application object takes them away. On a mistake returns
// nullopt and sets `error` to a message for the user.
std::optional<Options> parseOptions(const QStringList& arguments, QString& error);

// Whether the window has somewhere to open: a desktop session (DISPLAY,
// WAYLAND_DISPLAY) or a platform named (QT_QPA_PLATFORM, -platform). Where
// none is, the application object would abort.
bool displayNamed(const QStringList& arguments);

inline constexpr const char* kNoDisplay =
    "servoprog: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)\n";

inline constexpr const char* kUsage =
    "usage: servoprog [--emulate[=FILE]]\n"
    "  --emulate        use a virtual adapter with a virtual servo\n"
    "  --emulate=FILE   the same, keeping the virtual servo's state in FILE\n";

// The devices the options choose: the virtual adapter with a family-A servo
// under --emulate[=FILE], the machine's HID devices otherwise.
servoprog::DeviceChoice deviceChoice(const Options& options);
