#include "conversions.h"

#include <cmath>

namespace servoprog {

double powerToShow(std::uint8_t byte) {
    // The quotient is taken in extended precision before the single rounding,
    // so no double rounding can move it.
    return static_cast<float>(byte * 100.0L / 255.0L);
}

double timeToShow(std::uint8_t byte) { return byte * 0.102; }

std::uint8_t powerToStore(double percent) {
    const double m = percent * 255.0;
    const double r = std::nearbyint(m);  // default rounding: ties to even
    const auto whole = static_cast<long long>(r);
    return static_cast<std::uint8_t>((whole / 100) & 0xFF);
}

std::uint8_t timeToStore(double seconds) {
    const float s = static_cast<float>(seconds);
    const float q = static_cast<float>(s / 0.102);
    double whole = std::trunc(q);
    if (q >= 0 && whole + 1 - q < kTimeSnap) whole += 1;
    return static_cast<std::uint8_t>(static_cast<long long>(whole) & 0xFF);
}

double powerAsStored(double percent) { return powerToShow(powerToStore(percent)); }

double timeAsStored(double seconds) { return timeToShow(timeToStore(seconds)); }

}  // namespace servoprog
