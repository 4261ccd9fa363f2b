// Everything the Programmer and the firmware update report to or ask of the
// window, recorded: the log's lines, the poll timer, the pictures and pages,
// the file and package choices (answered from queues and fields the test
// fills) and the update's progress.
#pragma once

#include "firmware/firmware_update.h"
#include "link/ports.h"
#include "link/programmer_view.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace servoprog {

struct FakePorts : MessageLog, PollTimer, ProgrammerView, UpdateHost, ProgressPort {
    std::vector<std::string> log;
    int repaints = 0;
    bool timer = false;
    bool connected = false;
    int familyAPageShown = 0;
    int settingsShown = 0;
    // The update's package dialog: what it answers, whether it opened, and
    // what happens while it is open (an unplug, say).
    std::optional<PackageChoice> package;
    bool dialogOpened = false;
    std::function<void()> onChoose;
    std::function<void()> onBetween;
    // Every progress event, and the percent of each Sending one.
    std::vector<UpdateProgress> events;
    std::vector<int> percents;
    // Called after each progress event is recorded.
    std::function<void()> onEvent;
    // The log as it stood at each Done event.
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

    std::optional<PackageChoice> choosePackage() override {
        dialogOpened = true;
        if (onChoose) onChoose();
        return package;
    }
    void betweenPackets() override {
        if (onBetween) onBetween();
    }
    // Shown in the log as the window shows it.
    void progress(const UpdateProgress& event) override {
        events.push_back(event);
        if (event.phase == UpdateProgress::Phase::Sending) percents.push_back(event.percent);
        if (event.phase == UpdateProgress::Phase::Done) allSent.push_back(log);
        showInLog(event, *this);
        if (onEvent) onEvent();
    }

    std::string last() const { return log.empty() ? "" : log.back(); }
};

}  // namespace servoprog
