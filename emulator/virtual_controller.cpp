#include "virtual_controller.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace servoprog {

VirtualController::VirtualController() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

VirtualController::~VirtualController() {
    if (fd_ >= 0) ::close(fd_);
}

void VirtualController::signal() {
    if (fd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

void VirtualController::plug(std::shared_ptr<HidDevice> device) {
    const std::string path = device->path();
    queue_.push_back({std::move(device), path});
    signal();
}

void VirtualController::unplug(const std::string& path) {
    queue_.push_back({nullptr, path});
    signal();
}

void VirtualController::start() {
    started_ = true;
    processPendingEvents();
}

void VirtualController::processPendingEvents() {
    if (fd_ >= 0) {
        std::uint64_t count;
        [[maybe_unused]] auto n = ::read(fd_, &count, sizeof count);
    }
    if (!started_) return;
    // Handlers may queue further events; those are delivered in this pass too.
    while (!queue_.empty()) {
        Event event = std::move(queue_.front());
        queue_.pop_front();
        if (event.arriving)
            deviceArrived(std::move(event.arriving));
        else
            deviceRemoved(event.path);
    }
}

}  // namespace servoprog
