// What lets a window wait for the virtual controller's hot-plug events the
// way it waits for the real backend's monitor: a descriptor that is readable
// while events are queued. Linux gives an eventfd; a WebAssembly module has
// no descriptors to wait on, so there it has none (fd() is -1, as
// HidController::eventFd() allows) and its page asks for the events itself.
#pragma once

namespace servoprog {

class EventNotifier {
public:
    EventNotifier();
    ~EventNotifier();
    EventNotifier(const EventNotifier&) = delete;
    EventNotifier& operator=(const EventNotifier&) = delete;

    // The descriptor to watch, or -1.
    int fd() const { return fd_; }
    // Makes the descriptor readable.
    void raise();
    // Makes it unreadable again.
    void clear();

private:
    int fd_ = -1;
};

}  // namespace servoprog
