#include "decimal_text.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace servoprog {
namespace {

// The "C" locale's streams format as printf does there, correctly rounded.
std::string printed(double value, std::ios_base::fmtflags notation, int decimals) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(notation, std::ios_base::floatfield);
    out << std::setprecision(decimals) << value;
    return out.str();
}

double parsed(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    return value;
}

}  // namespace

std::string formatFixed(double value, int decimals) { return printed(value, std::ios_base::fixed, decimals); }

std::string shortestText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    // Fewest significant digits that read back as the value; 17 always do.
    for (int digits = 1;; ++digits) {
        const std::string scientific = printed(value, std::ios_base::scientific, digits - 1);
        if (digits < 17 && parsed(scientific) != value) continue;
        // The same digits in fixed notation: as many decimals as reach the
        // last of them.
        const int exponent = std::stoi(scientific.substr(scientific.find('e') + 1));
        const std::string fixed = printed(value, std::ios_base::fixed, std::max(0, digits - 1 - exponent));
        return fixed.size() <= scientific.size() ? fixed : scientific;
    }
}

}  // namespace servoprog
