// Device and file text made safe to show in a log line or on a terminal.
#include "base/printable.h"

#include <gtest/gtest.h>

namespace servoprog {
namespace {

TEST(Printable, ControlCharactersAreWrittenOutAndTextIsKept) {
    const std::pair<std::string, std::string> cases[] = {
        {"Servo Adapter", "Servo Adapter"},
        {"Servo Adapter \xC3\xA9", "Servo Adapter \xC3\xA9"},  // UTF-8 letters stay
        {"two\nlines", "two\\nlines"},
        {"a\r\tb", "a\\r\\tb"},
        {"\x1b[2J", "\\x1b[2J"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},  // so an escape in the text cannot pose as one of ours
        {"csi\xC2\x9B" "2J", "csi\\u009b2J"},
        {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
        {"cut\xC2", "cut\xC2"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(escapeUnprintable(text), shown) << text;
}

}  // namespace
}  // namespace servoprog
