// Numbers as the editor and servoctl write them: '.' as the point whatever
// the process locale says (the window runs under the user's locale).
#pragma once

#include <string>

namespace servoprog {

// `value` rounded to `decimals` places, the exact binary value rounded
// half to even: 39.2156 with 1 gives "39.2", -0.06 with 1 gives "-0.1".
std::string decimalText(double value, int decimals);

}  // namespace servoprog
