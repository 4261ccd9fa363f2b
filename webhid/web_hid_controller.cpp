/*
 * Wraps each device reported by the page in a shared WebHidDevice. On removal, it names the device
 * by pathOf(handle), the same text the device gives as its path().
 */
#include "web_hid_controller.h"

#include "web_hid_device.h"

#include <memory>

namespace servoprog {

void WebHidController::arrived(int handle, std::uint16_t vendorId, std::uint16_t productId,
                               const std::string& productName) {
    deviceArrived(std::make_shared<WebHidDevice>(handle, vendorId, productId, productName));
}

void WebHidController::removed(int handle) { deviceRemoved(WebHidDevice::pathOf(handle)); }

}  // namespace servoprog
