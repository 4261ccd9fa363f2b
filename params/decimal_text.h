// Numbers as the user reads them: '.' as the point whatever the process
// locale says (the window sets the user's), in one implementation for every
// build, as not every standard library here formats floating point with
// std::to_chars (libc++ 13, in the WebAssembly build, does not).
#pragma once

#include <string>

namespace servoprog {

// `decimals` digits after the point, rounded to nearest: the value labels and
// the command line use it.
std::string formatFixed(double value, int decimals);

// A double in the shortest text that reads back as the same double, in fixed
// notation unless the scientific one ("1e-05") is shorter, as
// std::to_chars(value) has it: "0.5", "100", "-3.25".
std::string shortestText(double value);

}  // namespace servoprog
