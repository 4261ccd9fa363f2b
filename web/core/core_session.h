// The browser edition's core: the Programmer on the WebHID controller and
// the async clock, its ports answered by the page, the firmware update and
// the safe Write. Every operation answers JSON text for core.js; a thrown
// error is the caller's to report (core_exports.cpp turns it into
// {"error": message}).
//
// Files: Open, Save and the update take and give bytes; the page reads and
// writes the files, and the module has no file system.
#pragma once

#include "page_ports.h"

#include "firmware/firmware_update.h"
#include "link/programmer.h"
#include "link/safe_write.h"
#include "webhid/async_clock.h"
#include "webhid/web_hid_controller.h"

#include <cstdint>
#include <span>
#include <string>

namespace servoprog {

class CoreSession {
public:
    CoreSession();

    // [{id, page, name, control, caption, kind, min, max, step, initial, unit,
    //   decimals, words, label: {control, prefix, caption},
    //   disabledWhile: {id, checked} or null}], one per setting in the
    // registry's order; `id` is the control's name, unique across both pages.
    static std::string registryJson();
    // {settings: {id: value}, enabled: {id: bool}, labels: {label control: text},
    //  info: {cxlblServoName, cxlblManuf, cxlblFirm, cxlbl5, cxlbl6, cxlbl7},
    //        each once a step wrote it (until then the label's caption stands),
    //  family: "A", "B", "C" or "", connected, updating, cannotOpen}
    std::string stateJson() const;

    void adapterArrived(int handle, std::uint16_t vendorId, std::uint16_t productId, const std::string& productName);
    void adapterRemoved(int handle);
    void pollTick();

    // By the setting's id (its control's name); throws std::invalid_argument
    // for an unknown id and as the rules do for a value the control refuses.
    void change(const std::string& id, double value);
    void enter(const std::string& id, double typed);
    void step(const std::string& id, int steps);

    // {outcome: "done" | "notConnected" | "notIdentified" | "imageFailed"}
    std::string read();
    // The one safe Write: a backup through the page first, then the editor's
    // values, then a read-back to compare. {status, backup, problem}; status
    // "written", "notWritten", "backupFailed", "readBackFailed",
    // "verifyFailed"; backup is the kept backup's name or null.
    std::string write();
    // A kept backup written back whole; `family` is the one it was kept with.
    // As write(), status also "otherFamily" or "otherServo", with backupOf
    // and servoNow describing the two servos.
    std::string restore(std::span<const std::uint8_t> image, const std::string& family, bool otherServo);
    // A .svo's bytes into the shared image and the editor ({}), `name` the
    // chosen file's, which a refusal names; its 95 bytes from the editor
    // merged into the shared image ({bytes}).
    std::string open(std::span<const std::uint8_t> file, const std::string& name);
    std::string save();
    // A package's bytes flashed: {ok, outcome}. `keyHex` empty: the firmware
    // package key.
    std::string update(std::span<const std::uint8_t> package, const std::string& keyHex);
    // A chosen file's size, before the page reads its bytes: {} where open()
    // ("svo") or update() ("sfw") takes a file of that size, else {error}
    // with what they would say of the file `name`.
    static std::string checkFileSize(const std::string& kind, double size, const std::string& name);

private:
    std::string safeWriteJson(const SafeWriteRequest& request, const ParameterImage* backupOf);

    AsyncClock clock_;
    WebHidController controller_;
    PageView view_;
    PageLog log_;
    PagePollTimer timer_;
    PageBackups backups_;
    PageUpdateHost host_;
    PageProgress progress_{log_};
    Programmer programmer_{controller_, view_, log_, timer_, clock_};
    AdapterEvents routed_{controller_, programmer_};
    FirmwareUpdate update_;
};

}  // namespace servoprog
