/*
 * Converts the one or two characters at a 1-based position of a line to a byte, throwing
 * ConversionError whose text quotes the characters read.
 */
#include "hex_pair.h"

#include "base/hex_text.h"

namespace servoprog {

namespace {

ConversionError malformed(const std::string& text) {
    return ConversionError("'" + text + "' is not a valid integer value", text);
}

}  // namespace

std::uint8_t hexPair(std::string_view line, std::size_t position) {
    const std::size_t start = position - 1;
    // A position past the end gives an empty pair: position 4 on "@12" reads nothing.
    const std::string_view pair = start < line.size() ? line.substr(start, 2) : std::string_view{};
    int value = 0;
    for (char c : pair) {
        const int digit = hexDigitValue(c);
        // A bad character throws before the empty check, quoting the whole pair, for example
        // "$1G".
        if (digit < 0) throw malformed("$" + std::string(pair));
        value = value * 16 + digit;
    }
    if (pair.empty()) throw malformed("$");
    return static_cast<std::uint8_t>(value);
}

}  // namespace servoprog
