/*
 * Wraps a nonblocking eventfd: raise() adds one to its counter, making it readable, and clear()
 * reads the counter back to zero. If eventfd failed, fd_ is -1 and both do nothing.
 */
#include "event_notifier.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace servoprog {

EventNotifier::EventNotifier() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventNotifier::~EventNotifier() {
    if (fd_ >= 0) ::close(fd_);
}

void EventNotifier::raise() {
    if (fd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

void EventNotifier::clear() {
    if (fd_ < 0) return;
    std::uint64_t count;
    [[maybe_unused]] auto n = ::read(fd_, &count, sizeof count);
}

}  // namespace servoprog
