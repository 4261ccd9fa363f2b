// The one way the core carries a failure that is not an outcome a caller
// branches on: an Error with its kind, its message (a complete text for the
// user, as an error box or a terminal shows it) and its context (what it is
// about, a file's path or a setting's name; empty when the message says all).
//
// A kind that some caller handles on its own has a name to catch it by
// (FileError, BackupError, StateFileError ...); the window and servoctl catch
// Error where they call the core and show its message. A refused firmware
// package is a PackageFault, an Error returned as a value.
#pragma once

#include <stdexcept>
#include <string>

namespace servoprog {

enum class ErrorKind {
    File,        // a file cannot be opened, read, created or written
    Conversion,  // a malformed hex pair in a firmware listing
    StateFile,   // the virtual servo's state file cannot be read, written or is not valid
    Backup,      // no backup could be kept, or the backups cannot be listed
    PackageKey,  // a package key of the wrong length, or not hexadecimal
    // A firmware package refused before the servo is touched:
    PackageUnreadable,  // it cannot be opened or decrypted
    BadLine,            // a line of its listing is faulty
    WrongServo,         // it is made for another bootloader
    Device,      // the adapter cannot be reached at all
    Refused,     // a command that would do harm as asked: nothing was done
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& message, std::string context = {})
        : std::runtime_error(message), kind_(kind), context_(std::move(context)) {}

    ErrorKind kind() const { return kind_; }
    const std::string& context() const { return context_; }

private:
    ErrorKind kind_;
    std::string context_;
};

// An Error of one kind, catchable by its name.
template <ErrorKind Kind>
class ErrorOf : public Error {
public:
    explicit ErrorOf(const std::string& message, std::string context = {})
        : Error(Kind, message, std::move(context)) {}
};

// Its message is "Cannot open file <path>" and the like; its context the path.
using FileError = ErrorOf<ErrorKind::File>;

}  // namespace servoprog
