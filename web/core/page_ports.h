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
#include "firmware/update_progress.h"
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

class PageView final : public ProgrammerView {
public:
    void showConnection(bool connected) override { connected_ = connected; }
    void showFamilyAPage() override {}
    // core.js reads the whole state after every call.
    void showSettings() override {}

    bool connected() const { return connected_; }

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

    std::optional<PackageChoice> package;
};

// The update's progress: the log's last line as the system shows it, and the
// page's bar, full once all is sent.
class PageProgress final : public ProgressPort {
public:
    explicit PageProgress(MessageLog& log) : log_(log) {}
    void progress(const UpdateProgress& event) override;

private:
    MessageLog& log_;
};

}  // namespace servoprog
