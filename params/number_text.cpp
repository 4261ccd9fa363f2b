/*
 * Formats a double in fixed notation through the classic locale, so the point is '.'.
 */
#include "number_text.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace servoprog {

std::string decimalText(double value, int decimals) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

}  // namespace servoprog
