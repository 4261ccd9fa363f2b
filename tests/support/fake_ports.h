// Everything the Programmer and the firmware update report to or ask of the
// window, recorded: the log's lines, the poll timer, the pictures and pages,
// the file and package choices (answered from queues and fields the test
// fills) and the update's progress.
#pragma once

#include "firmware/firmware_update.h"
#include "link/ports.h"
#include "link/programmer_view.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace servoprog {

struct FakePorts : MessageLog, PollTimer, ProgrammerView, UpdateHost {
    std::vector<std::string> log;
    int repaints = 0;
    bool timer = false;
    bool connected = false;
    int familyAPageShown = 0;
    int settingsShown = 0;
    std::deque<std::optional<std::string>> openChoices, saveChoices;
    // The update's package dialog: what it answers, whether it opened, and
    // what happens while it is open (an unplug, say).
    std::optional<PackageChoice> package;
    bool dialogOpened = false;
    std::function<void()> onChoose;
    std::function<void()> onBetween;
    std::vector<int> progress;
    std::vector<std::vector<std::string>> allSent;

    void append(const std::string& line) override { log.push_back(line); }
    void clear() override { log.clear(); }
    void deleteLast() override {
        if (!log.empty()) log.pop_back();
    }
    void repaint() override { ++repaints; }

    void start() override { timer = true; }
    void stop() override { timer = false; }

    void showConnection(bool c) override { connected = c; }
    void showFamilyAPage() override { ++familyAPageShown; }
    void showSettings() override { ++settingsShown; }
    std::optional<std::string> chooseOpenFile() override { return take(openChoices); }
    std::optional<std::string> chooseSaveFile() override { return take(saveChoices); }

    std::optional<PackageChoice> choosePackage() override {
        dialogOpened = true;
        if (onChoose) onChoose();
        return package;
    }
    void betweenPackets() override {
        if (onBetween) onBetween();
    }
    void showProgress(int percent, MessageLog& messages) override {
        progress.push_back(percent);
        UpdateHost::showProgress(percent, messages);
    }
    // The log as it stood each time the host heard that all was sent.
    void showAllSent() override { allSent.push_back(log); }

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
