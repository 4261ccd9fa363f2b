#include "decimal_text.h"

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <locale>
#include <optional>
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

// The shortcuts below write the values settings take (integers, a few
// decimals) without the streams, whose locale and buffers for every text
// tried took a good part of the browser page's start-up.

// `units` / 10^decimals, its sign given apart, since a negative value may
// round to zero units ("-0.0").
std::string withPoint(std::int64_t units, std::size_t decimals, bool negative) {
    std::string digits = std::to_string(units);
    if (decimals > 0) {
        if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
        digits.insert(digits.size() - decimals, 1, '.');
    }
    return (negative ? "-" : "") + digits;
}

// Below 2^53 every integer is a double of its own and no text of fewer
// significant digits reads back as it: its digits, the trailing zeros cut,
// are the shortest.
std::string integerText(std::int64_t value) {
    const std::string fixed = std::to_string(value);
    const std::size_t sign = value < 0 ? 1 : 0;
    const std::size_t last = fixed.find_last_not_of('0');
    const std::size_t exponent = fixed.size() - sign - 1;
    std::string scientific = fixed.substr(0, sign + 1);
    if (last > sign) scientific += '.' + fixed.substr(sign + 1, last - sign);
    scientific += exponent < 10 ? "e+0" : "e+";
    scientific += std::to_string(exponent);
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

// From 0.1 to 2^31 no two texts of six or fewer decimals read back as the
// same double (its neighbours are closer than 1e-6), fixed notation is the
// shorter one, and the fewest decimals are the fewest digits. A text of N /
// 10^k reads back as the double nearest that quotient, which is what the
// division gives.
std::optional<std::string> fewDecimalsText(double value) {
    if (std::fabs(value) < 0.1 || std::fabs(value) >= 0x1p31) return std::nullopt;
    double scale = 1;
    for (std::size_t decimals = 1; decimals <= 6; ++decimals) {
        scale *= 10;
        const double scaled = std::round(value * scale);
        if (scaled / scale != value) continue;
        return withPoint(static_cast<std::int64_t>(std::fabs(scaled)), decimals, value < 0);
    }
    return std::nullopt;
}

// Fixed notation rounds the double itself. Below 2^40 its product with
// 10^decimals is within 2^-13 of the exact one, so unless that product's
// fraction is within 2^-10 of one half, rounding it rounds the double the
// same way.
std::optional<std::string> roundedText(double value, int decimals) {
    if (decimals < 0 || decimals > 6) return std::nullopt;
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const double scaled = std::fabs(value) * scale;
    if (!(scaled < 0x1p40) || std::fabs(scaled - std::floor(scaled) - 0.5) < 0x1p-10) return std::nullopt;
    return withPoint(static_cast<std::int64_t>(std::round(scaled)), static_cast<std::size_t>(decimals), std::signbit(value));
}

}  // namespace

std::string formatFixed(double value, int decimals) {
    if (auto text = roundedText(value, decimals)) return *text;
    return printed(value, std::ios_base::fixed, decimals);
}

std::string shortestText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    if (std::trunc(value) == value && std::fabs(value) < 0x1p53) return integerText(static_cast<std::int64_t>(value));
    if (auto text = fewDecimalsText(value)) return *text;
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
