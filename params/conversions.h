// Conversions between image bytes and the values the editor shows. They decide
// which byte a store writes, so their rounding is part of the contract:
//   power to show   byte b -> percent   b * 100 / 255, rounded to single
//   time to show    byte b -> seconds   b * 0.102 in double
//   power to store  percent v -> byte   m = v * 255 in double; r = m rounded
//                                       half to even; (r div 100) mod 256
//   time to store   seconds s -> byte   q = single(single(s) / 0.102);
//                                       (q truncated) mod 256, except that a q
//                                       a hair below a whole number counts as
//                                       that number (see kTimeSnap)
#pragma once

#include <cstdint>

namespace servoprog {

// How far below a whole number a time quotient may fall and still count as
// that number. Shown times b * 0.102 come back as b - 2e-5 at worst after the
// single roundings; plain truncation would store them one lower (83 -> 82), so
// a read and write without edits would change the servo. Deliberate entries
// lie far further from the next step (0.1 s gives 0.98).
inline constexpr double kTimeSnap = 1e-3;

double powerToShow(std::uint8_t byte);
double timeToShow(std::uint8_t byte);
std::uint8_t powerToStore(double percent);
std::uint8_t timeToStore(double seconds);

// What a read shows of a value once it is stored: the nearest value the servo
// holds, as the editor and servoctl present an entry it cannot hold exactly.
double powerAsStored(double percent);
double timeAsStored(double seconds);

// The double nearest 2.47 (slightly above it): the SSR angle scale.
inline constexpr double kSsrAngleScale = 2.47;

// Family-B ProPTL time, shown in tenths of a second.
inline constexpr double kProPtlSecondsPerStep = 0.1;

}  // namespace servoprog
