// Where a command's result goes: a file, replaced whole or not at all
// (base/safe_file.h), or standard output when the name is "-".
#pragma once

#include "command.h"

#include "base/safe_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace servoctl {

inline constexpr const char* kStandardOutput = "-";

class Destination {
public:
    explicit Destination(const std::string& name);
    // Throws servoprog::FileError.
    void write(const std::uint8_t* data, std::size_t n);
    void write(std::string_view text);
    void commit();
    bool toFile() const { return file_.has_value(); }

private:
    std::optional<servoprog::SafeFile> file_;
};

// Runs `action` on the destination `output` names and commits it; a file
// that cannot be written throws servoprog::FileError, the old file kept.
template <class Action>
void writingTo(const std::string& output, Action action) {
    Destination destination(output);
    action(destination);
    destination.commit();
}

}  // namespace servoctl
