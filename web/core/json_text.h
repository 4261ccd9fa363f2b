// The JSON the core module hands to core.js: objects and arrays written in
// order, strings escaped, numbers printed so that JavaScript reads back the
// very double.
#pragma once

#include <span>
#include <cstdint>
#include <string>
#include <string_view>

namespace servoprog {

class JsonText {
public:
    JsonText& beginObject();
    JsonText& endObject();
    JsonText& beginArray();
    JsonText& endArray();
    // The next member's name, inside an object.
    JsonText& key(std::string_view name);

    JsonText& value(std::string_view text);
    JsonText& value(const char* text) { return value(std::string_view(text)); }
    JsonText& value(const std::string& text) { return value(std::string_view(text)); }
    JsonText& value(double number);
    JsonText& value(int number) { return value(static_cast<double>(number)); }
    JsonText& value(bool flag);
    JsonText& null();
    // Bytes as an array of numbers.
    JsonText& bytes(std::span<const std::uint8_t> data);

    const std::string& text() const { return text_; }

private:
    void separate();

    std::string text_;
    bool first_ = true;  // nothing written yet at this level
};

}  // namespace servoprog
