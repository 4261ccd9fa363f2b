/*
 * Queues plug and unplug events with the notifier raised, and hands them to the arrival and
 * removal handlers in queue order, but only once start() has run.
 */
#include "virtual_controller.h"

namespace servoprog {

void VirtualController::plug(std::shared_ptr<HidDevice> device) {
    // The path is read before the move below leaves `device` empty.
    const std::string path = device->path();
    queue_.push_back({std::move(device), path});
    notifier_.raise();
}

void VirtualController::unplug(const std::string& path) {
    queue_.push_back({nullptr, path});
    notifier_.raise();
}

void VirtualController::start() {
    started_ = true;
    processPendingEvents();
}

void VirtualController::processPendingEvents() {
    // Cleared before the started check, so the descriptor stops reporting readiness even while
    // events wait for start().
    notifier_.clear();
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
