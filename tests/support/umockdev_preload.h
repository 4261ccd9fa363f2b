// The environment of a program that runs under umockdev's preload library,
// which redirects /sys, /dev and udev to a test bed.
#pragma once

#include <cstdlib>
#include <string>

namespace servoprog::testing_support {

// The preload comes before ASan's runtime in the library list, which ASan
// refuses unless told that this is meant.
inline void allowPreloadBeforeAsan() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
}

// For the programs started after this call.
inline void addUmockdevPreload() {
    const char* preload = std::getenv("LD_PRELOAD");
    const std::string preloads = std::string("libumockdev-preload.so.0") + (preload ? std::string(" ") + preload : "");
    ::setenv("LD_PRELOAD", preloads.c_str(), 1);
    allowPreloadBeforeAsan();
}

}  // namespace servoprog::testing_support
