// Text the devices and the servo hand us, turned into the UTF-8 every view
// (the window, a terminal, JSON) takes.
#pragma once

#include <string>

namespace servoprog {

// Appends the UTF-8 form of code point `c`; surrogates and values past
// U+10FFFF become U+FFFD, so a broken device string never yields bad UTF-8.
void appendUtf8(std::string& out, char32_t c);

}  // namespace servoprog
