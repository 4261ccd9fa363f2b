// Parameter images of random bytes, for tests that must hold for any image.
#pragma once

#include "params/parameter_image.h"

#include <random>

namespace servoprog::testing_support {

inline ParameterImage randomImage(std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    ParameterImage image;
    for (std::size_t at = 0; at < kParameterImageSize; ++at) image.setByte(at, byte(random));
    return image;
}

}  // namespace servoprog::testing_support
