// What the Programmer needs from whatever shows it, beyond the log and the
// poll timer (link/ports.h): the window or a terminal.
#pragma once

#include <optional>
#include <string>

namespace servoprog {

class ProgrammerView {
public:
    virtual ~ProgrammerView() = default;

    // The connected or the not-connected picture.
    virtual void showConnection(bool connected) = 0;
    // Brings the family-A parameter page to the front.
    virtual void showFamilyAPage() = 0;
    // The Programmer's settings or servo information lines may have been
    // replaced (Read, the poll's arrival, Open, a Write of a whole image):
    // show them anew.
    virtual void showSettings() = 0;

    // A servo configuration file to open or to save to; nullopt when the user
    // cancels.
    virtual std::optional<std::string> chooseOpenFile() = 0;
    virtual std::optional<std::string> chooseSaveFile() = 0;
};

}  // namespace servoprog
