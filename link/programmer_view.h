// What the Programmer needs from whatever shows it: the window or a terminal.
#pragma once

#include <optional>
#include <string>

namespace servoprog {

class ProgrammerView {
public:
    virtual ~ProgrammerView() = default;

    // The message log.
    virtual void logAppend(const std::string& line) = 0;
    virtual void logClear() = 0;
    virtual void logDeleteLast() = 0;
    // Shows the log's lines at once, while a long command still blocks.
    virtual void logRepaint() = 0;

    // The connected or the not-connected picture.
    virtual void showConnection(bool connected) = 0;
    // Brings the family-A parameter page to the front.
    virtual void showFamilyAPage() = 0;
    // Starts or stops the 300 ms poll timer that calls Programmer::tmr1Timer.
    virtual void setPollTimer(bool enabled) = 0;

    // A servo configuration file to open or to save to; nullopt when the user
    // cancels.
    virtual std::optional<std::string> chooseOpenFile() = 0;
    virtual std::optional<std::string> chooseSaveFile() = 0;
};

}  // namespace servoprog
