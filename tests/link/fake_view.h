// A ProgrammerView that records what it is told, for the Programmer tests.
#pragma once

#include "link/programmer_view.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace servoprog {

// Each ProgrammerView call lands in a public field that a test inspects afterwards. The two file
// choosers hand out answers queued beforehand, in order.
struct FakeView : ProgrammerView {
    std::vector<std::string> log;
    bool connected = false;
    bool timer = false;
    int familyAPageShown = 0;
    int repaints = 0;
    // These are answers for the file choosers, taken front first. A nullopt entry acts as a
    // cancelled dialog, and an empty queue also yields nullopt.
    std::deque<std::optional<std::string>> openChoices, saveChoices;

    void logAppend(const std::string& line) override { log.push_back(line); }
    void logClear() override { log.clear(); }
    void logDeleteLast() override {
        // The guard turns a delete on an empty log into a no-op; pop_back on an empty vector is
        // undefined.
        if (!log.empty()) log.pop_back();
    }
    void logRepaint() override { ++repaints; }
    void showConnection(bool c) override { connected = c; }
    void showFamilyAPage() override { ++familyAPageShown; }
    void setPollTimer(bool enabled) override { timer = enabled; }
    std::optional<std::string> chooseOpenFile() override { return take(openChoices); }
    std::optional<std::string> chooseSaveFile() override { return take(saveChoices); }

    // Returns an empty string while nothing is logged, so a test can compare without checking the
    // size first.
    std::string last() const { return log.empty() ? "" : log.back(); }

private:
    static std::optional<std::string> take(std::deque<std::optional<std::string>>& q) {
        if (q.empty()) return std::nullopt;
        auto v = q.front();
        q.pop_front();
        return v;
    }
};

}  // namespace servoprog
