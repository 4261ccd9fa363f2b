// The ports of the core as the page implements them. Each one calls the
// page's side in core.js (Module.page):
//   log(line), clearLog(), deleteLastLine(), repaint()   the log pane
//   pollTimer(running)                                  the 300 ms poll
//   keepBackup(family, servo, bytes) -> Promise<name>   a backup before a Write
//   progress(percent)                                   during an update
// keepBackup suspends the module (Asyncify) until the page has stored the
// backup or refused to.
#pragma once

#include "firmware/firmware_update.h"
#include "link/backup_port.h"
#include "link/ports.h"
#include "link/programmer_view.h"

#include <optional>
#include <utility>
#include <string>

namespace servoprog {

class PageLog final : public MessageLog {
public:
    void append(const std::string& line) override;
    void clear() override;
    void deleteLast() override;
    void repaint() override;
};

class PagePollTimer final : public PollTimer {
public:
    void start() override;
    void stop() override;
};

// The page chooses files before it calls Open or Save: the answer is the
// file the core module's glue has just put the bytes in, or is to read them
// from.
class PageView final : public ProgrammerView {
public:
    void showConnection(bool connected) override { connected_ = connected; }
    void showFamilyAPage() override {}
    std::optional<std::string> chooseOpenFile() override { return std::exchange(openAnswer, std::nullopt); }
    std::optional<std::string> chooseSaveFile() override { return std::exchange(saveAnswer, std::nullopt); }

    bool connected() const { return connected_; }

    std::optional<std::string> openAnswer;
    std::optional<std::string> saveAnswer;

private:
    bool connected_ = false;
};

// Hands the servo's image to the page, which keeps it (IndexedDB) under a
// name it gives back, or refuses: then nothing is written.
class PageBackups final : public BackupPort {
public:
    KeptBackup keep(const ParameterImage& image, const ServoInfo& servo) override;
};

// The package is the file the glue has put the page's bytes in.
class PageUpdateHost final : public UpdateHost {
public:
    std::optional<PackageChoice> choosePackage() override { return std::exchange(package, std::nullopt); }
    void showProgress(int percent, MessageLog& log) override;
    void showAllSent() override;

    std::optional<PackageChoice> package;
};

}  // namespace servoprog
