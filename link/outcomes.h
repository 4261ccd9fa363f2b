// What the Programmer's commands tell their caller. Each outcome has one
// fixed log line (or none), which the Programmer writes as it returns; callers
// decide what to do next from the value, never from the line.
#pragma once

#include "link_state.h"

#include "params/parameter_image.h"

#include <optional>
#include <string>

namespace servoprog {

enum class ReadOutcome {
    Done,           // identified and read: "Success read parameter!" (none for family C)
    Identified,     // identify() found a servo of a known family: no line
    NotConnected,   // no link, or the poll is busy: "Error 01:..."
    NotIdentified,  // no answer, or one of no known family: "Error 02:..."
    ImageFailed,    // identified, but the image read failed: "Error 03:..."
};

enum class WriteOutcome {
    Done,            // "Success write parameter!"
    NotConnected,    // no link, no family, or the poll is busy: "Error 05:..."
    ReadBackFailed,  // "Error 04:..."; neither servo nor shared image changed
    WriteFailed,     // "Error 06:..."; the shared image holds the merged values
};

enum class PollOutcome {
    NoLink,          // no adapter: only PollBusy cleared
    ExchangeFailed,  // the identity query or its reply failed: PollBusy stays set
    Absent,          // no family-A servo answered, and none did before
    Present,         // the family-A servo announced before still answers
    Arrived,         // "Servo plug-in!": labels and editor show the servo
    ArrivedUnread,   // "Servo plug-in!", but its image could not be read
    Removed,         // "Servo remove!"
};

// The servo's identity as an identification found it.
struct ServoInfo {
    ServoFamily family = ServoFamily::None;
    // "V010A03"; empty when the servo was not identified.
    std::string firmware;
    // Family A, once its image is read: the name and date as the information
    // lines show them after their captions ("QEN VSERVO01", "2020/3/15").
    std::optional<std::string> name;
    std::optional<std::string> date;
    friend bool operator==(const ServoInfo&, const ServoInfo&) = default;
};

// The servo identified as `family` with `firmware`; for family A with the
// name and date `image` holds.
ServoInfo servoInfo(ServoFamily family, const std::string& firmware, const ParameterImage& image);

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::NotConnected;
    ServoInfo servo;
    ParameterImage image;  // the 95 bytes read, when Done
};

// "QEN " and image bytes 64..71 up to the first zero, each byte one character
// (Latin-1, given out as UTF-8), with what a terminal or log would act on
// escaped (base/printable.h).
std::string servoName(const ParameterImage& image);
// The same characters unescaped, for a format that escapes them itself (JSON).
std::string servoNameCharacters(const ParameterImage& image);
// "2020/3/15" from bytes 50 (year - 2000), 49 and 48, without leading zeros.
std::string manufactureDate(const ParameterImage& image);

// The information lines, as the window, the page and servoctl show them:
// "Servo Name: QEN VSERVO01", "Manufacture: 2020/3/15", "Firmware: V010A03"
// (caption, a blank, the value). None for a value `servo` does not hold, and
// all none without a servo: a group of the pages keeps its caption there.
struct InfoLines {
    std::optional<std::string> name, manufacture, firmware;
};
InfoLines infoLines(const std::optional<ServoInfo>& servo);

}  // namespace servoprog
