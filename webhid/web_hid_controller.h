// The HID controller of the browser edition. The page's WebHID side tells it
// of the adapters the browser lets the page use: those already allowed when
// the page loads (getDevices), one the user picks (requestDevice), and the
// connect and disconnect events after that. Each reaches it as one call
// through the page's call queue, never in the middle of a transfer.
#pragma once

#include "device/hid_controller.h"

#include <cstdint>
#include <string>

namespace servoprog {

class WebHidController final : public HidController {
public:
    // The devices arrive through arrived(), not by an enumeration here.
    void start() override {}

    void arrived(int handle, std::uint16_t vendorId, std::uint16_t productId, const std::string& productName);
    void removed(int handle);
};

}  // namespace servoprog
