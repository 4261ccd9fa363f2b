#include "event_notifier.h"

namespace servoprog {

// No descriptor: a page is not woken by one, it asks for the events.
EventNotifier::EventNotifier() = default;
EventNotifier::~EventNotifier() = default;
void EventNotifier::raise() {}
void EventNotifier::clear() {}

}  // namespace servoprog
