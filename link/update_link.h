// What the firmware update may use of the link, handed out by the
// Programmer: the transport for its boot commands, the flags to read, the
// clock for its pause, and the one change it asks of the flags once a new
// firmware is in (Programmer::firmwareReplaced).
#pragma once

#include "link_state.h"
#include "transport.h"

#include "device/clock.h"

#include <functional>

namespace servoprog {

struct UpdateLink {
    Transport& transport;
    const LinkState& state;
    Clock& clock;
    std::function<void()> firmwareReplaced;
};

}  // namespace servoprog
