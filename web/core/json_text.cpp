/*
 * Builds JSON text by appending tokens to one string in call order. A single flag, first_, records
 * whether anything has been written yet at the current level, so separate() puts a comma before
 * every element except the first. Begin calls and key() set the flag, and end calls clear it.
 * Callers must pair each begin with its end and put a key before each object member, because
 * nothing here checks either.
 */
#include "json_text.h"

#include "params/decimal_text.h"

#include <cmath>
#include <cstdio>

namespace servoprog {

void JsonText::separate() {
    // For example, in beginArray().value(1).value(2) the 1 gets no comma and the 2 does, which
    // gives [1,2].
    if (!first_) text_ += ',';
    first_ = false;
}

JsonText& JsonText::beginObject() {
    separate();
    text_ += '{';
    first_ = true;
    return *this;
}

JsonText& JsonText::endObject() {
    // The flag is cleared so that a sibling written after the closed object gets its comma.
    text_ += '}';
    first_ = false;
    return *this;
}

JsonText& JsonText::beginArray() {
    separate();
    text_ += '[';
    first_ = true;
    return *this;
}

JsonText& JsonText::endArray() {
    text_ += ']';
    first_ = false;
    return *this;
}

JsonText& JsonText::key(std::string_view name) {
    // The name is written like any string value, so it gets the same escaping and the comma before
    // it.
    value(name);
    text_ += ':';
    first_ = true;  // the member's value follows without a comma
    return *this;
}

JsonText& JsonText::value(std::string_view text) {
    separate();
    text_ += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            text_ += escaped;
        } else {
            text_ += c;  // UTF-8 passes as it is
        }
    }
    text_ += '"';
    return *this;
}

JsonText& JsonText::value(double number) {
    // JSON has no NaN or infinity, so such numbers are written as null.
    if (!std::isfinite(number)) return null();
    separate();
    text_ += shortestText(number);
    return *this;
}

JsonText& JsonText::value(bool flag) {
    separate();
    text_ += flag ? "true" : "false";
    return *this;
}

JsonText& JsonText::null() {
    separate();
    text_ += "null";
    return *this;
}

JsonText& JsonText::bytes(std::span<const std::uint8_t> data) {
    beginArray();
    // Each byte is written as a number, so {1, 255} becomes [1,255].
    for (const std::uint8_t byte : data) value(static_cast<int>(byte));
    return endArray();
}

}  // namespace servoprog
