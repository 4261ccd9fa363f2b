// The Programmer (poll, Read, Write) and the firmware update over an adapter
// whose every reply, timeout, short report, refused write and unplug comes
// from the fuzz bytes, on a manual clock so nothing sleeps.
//
// Input: a script in the words of link_script.h. A right script reaches the
// update's successful end; the seeds hold one.
#include "fuzz_support.h"
#include "link_script.h"

#include "cipher/package_key.h"
#include "device/clock.h"
#include "device/hid_controller.h"
#include "device/hid_device.h"
#include "firmware/firmware_update.h"
#include "link/programmer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace servoprog;
using namespace servoprog::fuzzing::link_script;
using servoprog::fuzzing::ByteReader;
using servoprog::fuzzing::PrivateDir;
using servoprog::fuzzing::Require;

namespace {

// Caps the actions one input can drive; the loop in LLVMFuzzerTestOneInput also stops earlier once
// the script bytes run out.
constexpr std::size_t kMaxSteps = 48;

// ---------------------------------------------------------------------------
// The Programmer and the update as they are called today: the one part of
// this file that follows their names.

class Ports final : public MessageLog, public PollTimer, public ProgrammerView, public UpdateHost {
public:
    // Set by LLVMFuzzerTestOneInput before the first action: it gives the dialog's answer and may
    // unplug the adapter while the dialog is open.
    std::function<std::optional<std::filesystem::path>()> onChoosePackage;
    // Lets queued unplugs reach the Programmer between update packets, the one point inside an
    // update where the controller handles events.
    std::function<void()> onBetweenPackets;
    std::vector<std::string> log;
    // Cleared before each action, so a check only sees success lines logged by the action it
    // checks, never by an earlier one.
    std::vector<std::string> appended;  // this action's lines
    // Mirrors PollTimer's start and stop; tick drives pollTick only while this is on, as a stopped
    // timer would.
    bool timerOn = false;

    void append(const std::string& line) override {
        // For whoever writes a script by hand, and the test that the update
        // seed ends in success.
        static const bool echo = std::getenv("SERVOPROG_FUZZ_LOG") != nullptr;
        // The environment is read once per process, on the first append.
        if (echo) std::fprintf(stderr, "log: %s\n", line.c_str());
        log.push_back(line);
        appended.push_back(line);
    }
    void clear() override { log.clear(); }
    void deleteLast() override {
        // On an empty log this does nothing, so a first progress line is simply appended.
        if (!log.empty()) log.pop_back();
    }
    void repaint() override {}
    void start() override { timerOn = true; }
    void stop() override { timerOn = false; }
    void showConnection(bool) override {}
    void showFamilyAPage() override {}
    void showSettings() override {}
    // The open and save dialogs always answer as cancelled.
    std::optional<std::string> chooseOpenFile() override { return std::nullopt; }
    std::optional<std::string> chooseSaveFile() override { return std::nullopt; }
    // An empty answer stands for a cancelled package dialog.
    std::optional<PackageChoice> choosePackage() override {
        if (auto file = onChoosePackage()) return PackageChoice(*file);
        return std::nullopt;
    }
    void betweenPackets() override { onBetweenPackets(); }
};

class LinkUnderTest {
public:
    // Members are built in declaration order: ports_ before programmer_, which is handed it four
    // times, and programmer_ before routed_ and update_, which take it or its update link;
    // reordering the fields would hand them unbuilt objects.
    LinkUnderTest(HidController& controller, Clock& clock)
        : programmer_(controller, ports_, ports_, ports_, clock),
          routed_(controller, programmer_),
          update_(programmer_.updateLink(), ports_, ports_, ports_,
                  {cipher::kFirmwarePackageKey.begin(), cipher::kFirmwarePackageKey.end()}, FillBytes(7)) {}

    Ports& ports() { return ports_; }
    void tick() {
        // A tick with the timer stopped is dropped, as the window's timer would not fire.
        if (ports_.timerOn) programmer_.pollTick();
    }
    void read() { programmer_.read(); }
    void write() { programmer_.write(); }
    void update() { update_.run(); }
    bool linkUp() const { return programmer_.state().LinkUp; }

private:
    Ports ports_;
    Programmer programmer_;
    AdapterEvents routed_;
    FirmwareUpdate update_;
};

// ---------------------------------------------------------------------------
// What the adapter saw during one action, for the checks after it.

struct Exchanges {
    std::size_t memoryReadAccepted = 0;  // bytes of CMD_READ_MEMORY chunks answered acknowledged, no error
    std::size_t memoryWriteSent = 0;     // CMD_WRITE_MEMORY reports that went out
    std::size_t memoryWriteAcked = 0;    // bytes of CMD_WRITE_MEMORY chunks answered acknowledged
    std::optional<std::array<std::uint8_t, 2>> helloId;  // from the last accepted "V" hello answer
    std::vector<std::optional<std::uint8_t>> dataAnswers;  // per CMD_BOOT_DATA sent: its accepted answer

    // Counted when the report goes out, before any reply, so a command that gets no answer still
    // counts.
    void sent(const Report& command) {
        if (command[CommandReport::kCommand] == CMD_WRITE_MEMORY) ++memoryWriteSent;
        // One empty entry per packet, in send order; answered fills it only on a clean reply, so
        // an unanswered or refused packet stays empty.
        if (command[CommandReport::kCommand] == CMD_BOOT_DATA) dataAnswers.emplace_back();
    }
    // `reply` is null when the read failed.
    void answered(const Report& command, const Report* reply) {
        // Acknowledge 1 with error 2 is accepted but not clean: it counts toward memoryWriteAcked,
        // never toward memoryReadAccepted.
        const bool accepted = reply && (*reply)[ReplyReport::kAcknowledge] != 0;
        const bool clean = accepted && (*reply)[ReplyReport::kError] == 0;
        // Null when the read failed; it is only dereferenced under clean, which needs a reply.
        const std::uint8_t* data = reply ? reply->data() + ReplyReport::kData : nullptr;
        switch (command[CommandReport::kCommand]) {
        case CMD_READ_MEMORY:
            // Counts the length the command asked for, not the bytes the reply carried.
            if (clean) memoryReadAccepted += command[CommandReport::kLength];
            break;
        case CMD_WRITE_MEMORY:
            if (accepted) memoryWriteAcked += command[CommandReport::kLength];
            break;
        case CMD_BOOT_HELLO:
            // Reset first, so a later hello that fails clears an earlier identity: helloId always
            // reflects the last hello only.
            helloId.reset();
            if (clean && data[0] == 'V') helloId = std::array<std::uint8_t, 2>{data[4], data[5]};
            break;
        case CMD_BOOT_DATA:
            // Fills the newest entry, the one sent() added for the latest CMD_BOOT_DATA.
            if (clean) dataAnswers.back() = data[0];
            break;
        default: break;
        }
    }
};

// ---------------------------------------------------------------------------
// The adapter and the controller, played from the script.

class ScriptedController;

class ScriptedAdapter final : public HidDevice {
public:
    ScriptedAdapter(ByteReader& script, ScriptedController& controller, Clock& clock, Exchanges& seen, std::string path)
        : script_(script), controller_(controller), clock_(clock), seen_(seen), path_(std::move(path)) {}

    std::uint16_t vendorId() const override { return kAdapterVendorId; }
    std::uint16_t productId() const override { return kAdapterProductId; }
    std::string productName() const override { return "Scripted Adapter"; }
    std::string path() const override { return path_; }
    DeviceError lastError() const override { return lastError_; }

    bool writeReport(const Report& report) override {
        // Once the controller has reported the removal, the Programmer must not touch this device
        // again.
        Require(!removalHandled_, "nothing is written to an adapter after its unplug was handled");
        Require(report[CommandReport::kReportId] == kCommandReportId, "every command report has ID 4");
        // After an unplug every write fails with Io and consumes no script byte.
        if (gone_) return fail(DeviceError::Io);
        // One script byte picks the outcome; an exhausted script reads as 0, so it always picks
        // outcome 0.
        switch (script_.next() % kWriteOutcomes) {
        case kWriteFails: return fail(DeviceError::Io);
        case kNoPermission: return fail(DeviceError::PermissionDenied);
        case kUnplugOnWrite:
            unplug();
            return fail(DeviceError::Io);
        default:
            // Only a write that went out is remembered for the next read and counted.
            lastCommand_ = report;
            seen_.sent(report);
            lastError_ = DeviceError::None;
            return true;
        }
    }

    bool readReport(Report& report, std::chrono::milliseconds timeout) override {
        Require(!removalHandled_, "nothing is read from an adapter after its unplug was handled");
        if (gone_) return fail(DeviceError::Io);
        // A read without a command before it has nothing to answer.
        if (!lastCommand_) return timedOut(timeout);
        const Report command = *lastCommand_;
        // Cleared so each command gets at most one reply; a second read without a new command
        // times out.
        lastCommand_.reset();
        Report reply{};
        switch (script_.next() % kReplies) {
        case kShortReply:
            // A failed read is still reported to Exchanges, with no reply, so the command's entry
            // stays unanswered.
            seen_.answered(command, nullptr);
            return fail(DeviceError::ShortReport);
        case kUnplugged:
            unplug();
            seen_.answered(command, nullptr);
            return fail(DeviceError::Io);
        case kAccepted:
            reply[ReplyReport::kAcknowledge] = 1;
            fillData(reply);
            break;
        case kFramed:
            // Both bytes come from the script, so a reply can be acknowledged with an error set,
            // or refused outright.
            reply[ReplyReport::kAcknowledge] = script_.next();
            reply[ReplyReport::kError] = script_.next();
            fillData(reply);
            break;
        case kRaw: {
            // Up to a whole report from the script, the rest left zero; its report ID is
            // overwritten below like every other reply's.
            const auto raw = script_.take(kReportSize);
            std::copy(raw.begin(), raw.end(), reply.begin());
            break;
        }
        default:
            // Any other byte is a timeout, which advances the clock instead of waiting.
            seen_.answered(command, nullptr);
            return timedOut(timeout);
        }
        // Every delivered reply carries the command report's ID, a raw one included.
        reply[ReplyReport::kReportId] = kCommandReportId;
        report = reply;
        seen_.answered(command, &reply);
        lastError_ = DeviceError::None;
        return true;
    }

    bool gone() const { return gone_; }
    // The adapter disappears; the controller reports it when events are handled.
    void unplug();
    void removalHandled() { removalHandled_ = true; }

private:
    bool fail(DeviceError error) {
        lastError_ = error;
        return false;
    }
    bool timedOut(std::chrono::milliseconds timeout) {
        // Advances the clock by the full timeout, as a real timeout would take, so time-based
        // logic still runs without sleeping.
        clock_.sleep(timeout);
        return fail(DeviceError::Timeout);
    }
    void fillData(Report& reply) {
        // A length byte taken modulo kMaxReplyData + 1, then that many data bytes, fewer at the
        // script's end; the rest of the data stays zero.
        const auto data = script_.take(script_.next() % (kMaxReplyData + 1));
        std::copy(data.begin(), data.end(), reply.begin() + ReplyReport::kData);
    }

    ByteReader& script_;
    ScriptedController& controller_;
    Clock& clock_;
    Exchanges& seen_;
    std::string path_;
    std::optional<Report> lastCommand_;
    DeviceError lastError_ = DeviceError::None;
    bool gone_ = false;
    bool removalHandled_ = false;
};

// Unplugs are queued and handled between actions, or while a dialog is open,
// the way hot-plug events reach the window: never in the middle of a transfer.
class ScriptedController final : public HidController {
public:
    ScriptedController(ByteReader& script, Clock& clock, Exchanges& seen) : script_(script), clock_(clock), seen_(seen) {}

    void start() override { plugNew(); }
    void processPendingEvents() override {
        // Drains the queue in order: the Programmer learns of each removal by path, then the
        // adapter is marked so any later I/O on it aborts the run.
        while (!removals_.empty()) {
            const std::shared_ptr<ScriptedAdapter> device = removals_.front();
            removals_.pop_front();
            deviceRemoved(device->path());
            device->removalHandled();
        }
    }

    std::shared_ptr<ScriptedAdapter> plugNew() {
        auto device =
            std::make_shared<ScriptedAdapter>(script_, *this, clock_, seen_, "scripted:" + std::to_string(plugged_++));
        deviceArrived(device);
        return device;
    }
    void queueRemoval(const ScriptedAdapter& device) {
        // Queued only while the controller still lists the adapter.
        for (const auto& known : devices())
            if (known.get() == &device) removals_.push_back(std::static_pointer_cast<ScriptedAdapter>(known));
    }
    // Unplugs `device` now, as a user pulls the cable.
    void pull(const std::shared_ptr<ScriptedAdapter>& device) {
        // Unlike an unplug during a read or write, which waits for the next event handling, a pull
        // is handled at once; a null device only flushes the queue.
        if (device) device->unplug();
        processPendingEvents();
    }

private:
    ByteReader& script_;
    Clock& clock_;
    Exchanges& seen_;
    std::deque<std::shared_ptr<ScriptedAdapter>> removals_;
    int plugged_ = 0;
};

void ScriptedAdapter::unplug() {
    // A second unplug does nothing, so each adapter's removal is queued once.
    if (gone_) return;
    gone_ = true;
    controller_.queueRemoval(*this);
}

// ---------------------------------------------------------------------------
// The packages the dialog offers, written once per process.

const std::map<Package, std::filesystem::path>& PackageFiles() {
    // Built on first use; a package with no listing gets no file, so choosing it makes the dialog
    // answer cancelled.
    static const std::map<Package, std::filesystem::path> files = [] {
        std::map<Package, std::filesystem::path> made;
        for (int p = 0; p < kPackages; ++p) {
            const PackageContent content = Contents(static_cast<Package>(p));
            if (!content.listing) continue;
            const auto text = fuzzing::AsBytes(*content.listing);
            // Sealed contents go through TXAes with the firmware key; the others are written as
            // their bare text.
            const std::vector<std::uint8_t> file =
                content.sealed ? fuzzing::SealPackage(text, cipher::kFirmwarePackageKey)
                               : std::vector<std::uint8_t>(text.begin(), text.end());
            made[static_cast<Package>(p)] =
                PrivateDir::get().write("package-" + std::to_string(p) + ".sfw", file);
        }
        return made;
    }();
    return files;
}

bool Logged(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The promises of each command, from what the adapter saw while it ran.
void CheckRead(const Exchanges& seen, const std::vector<std::string>& log) {
    // Checked only when this action logged its success line.
    if (Logged(log, "Success read parameter!"))
        Require(seen.memoryReadAccepted == kImageSize, "a successful Read read the whole image");
}

void CheckWrite(const Exchanges& seen, const std::vector<std::string>& log) {
    // Any write report in this action means a whole image was read back clean in the same action
    // first.
    if (seen.memoryWriteSent > 0)
        Require(seen.memoryReadAccepted == kImageSize, "Write writes only over an image it read back whole");
    if (Logged(log, "Success write parameter!"))
        Require(seen.memoryWriteAcked == kImageSize, "a successful Write had every chunk acknowledged");
}

void CheckUpdate(const Exchanges& seen, const std::vector<std::string>& log, Package package) {
    const PackageContent content = Contents(package);
    // A single CMD_BOOT_DATA sent means the package passed its check and the last hello named the
    // servo it was made for.
    if (!seen.dataAnswers.empty()) {
        Require(content.sound, "nothing is erased or written for a package that fails its check");
        Require(seen.helloId == content.bootId, "a package is flashed only onto the servo it is made for");
    }
    if (Logged(log, "Success Update!")) {
        Require(content.sound, "only a sound package ends in success");
        // The expected answers become optionals so the comparison covers every packet and their
        // count: a missing or extra packet fails.
        std::vector<std::optional<std::uint8_t>> right(content.answers.begin(), content.answers.end());
        Require(seen.dataAnswers == right, "a successful update had every packet answered right");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built before the first action, so the package files exist before any dialog asks for them.
    const auto& packages = PackageFiles();
    ByteReader script(data, size);
    ManualClock clock;
    Exchanges seen;
    ScriptedController controller(script, clock, seen);
    // adapter is the one the actions read, write and update through; other is a second adapter the
    // default action plugs and pulls.
    std::shared_ptr<ScriptedAdapter> adapter, other;
    LinkUnderTest link(controller, clock);

    // Stays cancelled until an update action picks a package.
    Package chosen = kCancelled;
    bool unplugInDialog = false;
    link.ports().onChoosePackage = [&]() -> std::optional<std::filesystem::path> {
        // An unplug while the dialog is open is handled before the dialog answers, so the update
        // sees the removal before it goes on.
        if (unplugInDialog) controller.pull(adapter);
        controller.processPendingEvents();
        const auto file = packages.find(chosen);
        if (file == packages.end()) return std::nullopt;
        return file->second;
    };
    link.ports().onBetweenPackets = [&] { controller.processPendingEvents(); };

    // The first adapter arrives before any action runs.
    adapter = controller.plugNew();
    for (std::size_t step = 0; step < kMaxSteps && !script.empty(); ++step) {
        // Reset per action, so each check sees only what its own action exchanged.
        seen = Exchanges();
        link.ports().appended.clear();
        const auto action = static_cast<Action>(script.next() % kActions);
        switch (action) {
        case kTick: link.tick(); break;
        case kRead:
            link.read();
            CheckRead(seen, link.ports().appended);
            break;
        case kWrite:
            link.write();
            CheckWrite(seen, link.ports().appended);
            break;
        case kUpdate: {
            const std::uint8_t choice = script.next();
            // The kUnplugInDialog bit is masked off before the modulo, so the package choice and
            // the unplug flag come from separate bits of one byte.
            chosen = static_cast<Package>((choice & ~kUnplugInDialog) % kPackages);
            unplugInDialog = (choice & kUnplugInDialog) != 0;
            link.update();
            CheckUpdate(seen, link.ports().appended, chosen);
            break;
        }
        case kReplug:
            controller.pull(adapter);
            // The replacement gets the next path, never the pulled adapter's.
            adapter = controller.plugNew();
            break;
        default:
            // Toggles a second adapter: plug one when none is live, otherwise pull it.
            if (other && !other->gone()) {
                controller.pull(other);
                other.reset();
            } else {
                other = controller.plugNew();
            }
            break;
        }
        // Unplugs that happened during a read or write reach the controller here, between actions.
        controller.processPendingEvents();
    }
    return 0;
}
