// Text that comes from a device or a file (a product string, a servo name, a
// line of a package) shown safely: a newline in it must not forge a second
// log line, an escape byte must not drive the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace servoprog {

// `text` with control characters written out: \n, \r, \t and \\ for
// themselves, other bytes below 0x20 and 0x7F as \xHH (\x1b), and the C1
// controls U+0080 to U+009F (UTF-8 C2 80 to C2 9F, which some terminals obey)
// as \u0080 to \u009f. Printable text, UTF-8 letters included, is unchanged.
std::string escapeUnprintable(std::string_view text);

}  // namespace servoprog
