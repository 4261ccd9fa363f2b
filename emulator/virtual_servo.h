// The servo behind the virtual adapter: answers command reports the way the
// adapter and a servo together do.
//
// Replies: byte 0 = 4, byte 1 = acknowledge (1 accepted, 0 refused),
// byte 2 = error (0 none, kErrorOutOfRange for memory beyond the image),
// data from byte 5. Identity: data = code, version high, middle, low.
// Memory read/write: address bytes 2-3 big-endian, length byte 4 (1..59),
// inside the 95-byte memory. Boot commands 0x80..0x83 go to the boot
// handler when one is set, and are refused otherwise.
//
// Every command is shown to the command hook before it is answered, and
// every change of the state is reported through the change callback after it
// is made; either may throw, and the exception leaves answer().
#pragma once

#include "device/reports.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace servoprog {

// Everything that makes one virtual adapter with its servo; kept in the
// state file between runs.
struct VirtualServoState {
    std::string productName = "Virtual Servo Adapter";
    bool servoPresent = true;
    std::array<std::uint8_t, IdentityReply::kSize> identity{kIdentityFamilyA, 0x01, kVersionMiddleAC, 0x03};
    std::array<std::uint8_t, kImageSize> memory = defaultMemory();
    // A faulty servo: whatever a write sends for byte `offset`, it keeps
    // `value` there, so a read-back differs from what was written.
    struct StoredByte {
        unsigned offset = 0;
        std::uint8_t value = 0;
        friend bool operator==(const StoredByte&, const StoredByte&) = default;
    };
    std::optional<StoredByte> storesByte;

    // A plausible family-A image: standard range, angle 120, name "VSERVO01",
    // made 2020/3/15.
    static std::array<std::uint8_t, kImageSize> defaultMemory();

    friend bool operator==(const VirtualServoState&, const VirtualServoState&) = default;
};

struct ServoChange {
    enum class Kind {
        Replaced,  // setState(): everything may differ
        Presence,  // setServoPresent()
        Memory,    // `length` bytes written from `address` on
    };
    Kind kind;
    unsigned address = 0;
    unsigned length = 0;
};

class VirtualServo {
public:
    static constexpr std::uint8_t kErrorOutOfRange = 0x01;
    static constexpr std::uint8_t kErrorMalformed = 0x02;

    // Answers boot commands; nullopt means the servo sends no reply.
    using BootHandler = std::function<std::optional<Report>(const Report& command)>;

    explicit VirtualServo(VirtualServoState state = {}) : state_(std::move(state)) {}

    // One command in, one reply out (nullopt: no reply at all).
    std::optional<Report> answer(const Report& command);

    void setBootHandler(BootHandler handler) { bootHandler_ = std::move(handler); }
    // Called with every command report before it is answered.
    void setOnCommand(std::function<void(const Report& command)> onCommand) { onCommand_ = std::move(onCommand); }
    // Called after every change of the state (memory written, servo swapped).
    void setOnChange(std::function<void(const ServoChange&)> onChange) { onChange_ = std::move(onChange); }

    const VirtualServoState& state() const { return state_; }
    // Replaces the state (plugging another servo in, for instance).
    void setState(VirtualServoState state);
    void setServoPresent(bool present);

    // Reports that broke the framing, one description each; a correct host
    // leaves this empty.
    const std::vector<std::string>& violations() const { return violations_; }

private:
    Report refuse(const std::string& why);
    Report memory(const Report& command);
    void changed(const ServoChange& change);

    VirtualServoState state_;
    BootHandler bootHandler_;
    std::function<void(const Report&)> onCommand_;
    std::function<void(const ServoChange&)> onChange_;
    std::vector<std::string> violations_;
};

// A reply with acknowledge 1, error `error`, and zeros elsewhere.
Report makeReply(std::uint8_t acknowledge, std::uint8_t error = 0);

}  // namespace servoprog
