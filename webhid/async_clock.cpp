#include "async_clock.h"

#include <emscripten.h>

#include <chrono>

namespace servoprog {

Clock::Duration AsyncClock::now() const {
    return Duration{static_cast<Duration::rep>(emscripten_get_now() * 1000.0)};
}

void AsyncClock::sleep(Duration d) {
    // emscripten_sleep counts whole milliseconds; every pause the protocol
    // asks for is one.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    emscripten_sleep(static_cast<unsigned>(ms > 0 ? ms : 0));
}

}  // namespace servoprog
