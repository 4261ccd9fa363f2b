// The message of the `Error` an action throws, or "(no error)", so a test
// compares what the user would read in one line.
#pragma once

#include <functional>
#include <string>

namespace servoprog::testing_support {

template <class Error>
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace servoprog::testing_support
