/*
 * Sends a command's result either to a SafeFile, created when the name is not "-", or to standard
 * output. Writes go straight to the chosen target. commit() finishes the file or flushes standard
 * output, and a failed write or flush on standard output throws FileError.
 */
#include "output.h"

#include <iostream>
#include <span>

namespace servoctl {

Destination::Destination(const std::string& name) {
    if (name != kStandardOutput) file_.emplace(name);
}

void Destination::write(const std::uint8_t* data, std::size_t n) {
    if (file_) {
        file_->write(std::span<const std::uint8_t>(data, n));
    } else if (!std::cout.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n))) {
        throw servoprog::FileError("Cannot write to standard output");
    }
}

void Destination::write(std::string_view text) {
    write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void Destination::commit() {
    if (file_) {
        file_->commit();
    } else if (!std::cout.flush()) {
        throw servoprog::FileError("Cannot write to standard output");
    }
}

}  // namespace servoctl
