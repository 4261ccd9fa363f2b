// The clock of the browser edition. A pause suspends the module (Asyncify)
// and gives the browser back its thread until the time is up: a busy wait
// would freeze the tab and hold up the very reply being waited for.
#pragma once

#include "device/clock.h"

namespace servoprog {

class AsyncClock final : public Clock {
public:
    // Milliseconds since the page started, to the microsecond.
    Duration now() const override;
    void sleep(Duration d) override;
};

}  // namespace servoprog
