// The servo's 95-byte parameter memory, byte i being servo address i.
//
// Byte contract (offsets decimal):
//   - exactly 95 bytes, no header, length or checksum;
//   - a word is unsigned 16-bit, big-endian: word(n) = byte[n] * 256 + byte[n+1];
//   - byte 37 holds the `Flags` bits named FLAG_ below.
// The image is a plain value: copies are independent, nothing is shared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace servoprog {

inline constexpr std::size_t kParameterImageSize = 95;

// Offsets of the fields the editors read or write.
namespace offset {
inline constexpr std::size_t kUpperPulseLimit = 0;   // word
inline constexpr std::size_t kLowerPulseLimit = 2;   // word
inline constexpr std::size_t kTravelAngle = 4;
inline constexpr std::size_t kTravelAngleCopy = 5;
inline constexpr std::size_t kNeutralOffset = 6;     // offset + 128
inline constexpr std::size_t kDampingSet1 = 10;      // word
inline constexpr std::size_t kSensitivity = 12;      // high nibble = level + 1
inline constexpr std::size_t kPwmPowerSet4 = 15;     // power - 20
inline constexpr std::size_t kPwmPowerSet3 = 17;
inline constexpr std::size_t kPwmPowerSet1 = 18;
inline constexpr std::size_t kPwmPowerSet2 = 19;
inline constexpr std::size_t kFlags = 37;
inline constexpr std::size_t kDampingSet2 = 39;      // word
inline constexpr std::size_t kDampingSet3 = 41;      // word
inline constexpr std::size_t kDampingSet4 = 43;      // word
inline constexpr std::size_t kManufactureDay = 48;
inline constexpr std::size_t kManufactureMonth = 49;
inline constexpr std::size_t kManufactureYear = 50;  // year - 2000
inline constexpr std::size_t kOverloadPower1 = 53;   // power, 255 = 100 %
inline constexpr std::size_t kOverloadTime1 = 54;    // units of 0.102 s (family B: ProPTL, 0.1 s)
inline constexpr std::size_t kOverloadPower2 = 55;
inline constexpr std::size_t kOverloadTime2 = 56;
inline constexpr std::size_t kOverloadPower3 = 57;
inline constexpr std::size_t kOverloadTime3 = 58;
inline constexpr std::size_t kServoName = 64;        // 8 single-byte characters, zero-terminated if shorter
inline constexpr std::size_t kServoNameLength = 8;
}  // namespace offset

// Bits of byte 37.
inline constexpr std::uint8_t FLAG_TOGGLE = 0x01;       // flips whenever a store changes FLAG_INVERT
inline constexpr std::uint8_t FLAG_INVERT = 0x02;
inline constexpr std::uint8_t FLAG_SSR = 0x04;
inline constexpr std::uint8_t FLAG_NARROW_BAND = 0x08;  // wins over FLAG_SSR when read
inline constexpr std::uint8_t FLAG_SOFT_START = 0x10;
inline constexpr std::uint8_t FLAG_LOST_NEUTRAL = 0x20;
inline constexpr std::uint8_t FLAG_LOST_HOLD = 0x40;
inline constexpr std::uint8_t FLAG_OVERLOAD = 0x80;     // bytes 53 to 58 are in force

// Some bits of one image byte.
struct ImageBits {
    std::size_t offset;
    std::uint8_t mask;
};

class ParameterImage {
public:
    using Bytes = std::array<std::uint8_t, kParameterImageSize>;

    ParameterImage() = default;  // all zero
    explicit ParameterImage(const Bytes& bytes) : bytes_(bytes) {}
    // Takes exactly kParameterImageSize bytes; throws std::invalid_argument otherwise.
    static ParameterImage fromBuffer(std::span<const std::uint8_t> buffer);

    const Bytes& bytes() const { return bytes_; }

    // Offsets outside 0..94 (0..93 for words) throw std::out_of_range.
    std::uint8_t byte(std::size_t at) const;
    void setByte(std::size_t at, int value);  // keeps the low 8 bits
    std::uint16_t word(std::size_t at) const;
    void setWord(std::size_t at, int value);  // keeps the low 16 bits, high byte first

    bool flag(std::uint8_t mask) const;
    void setFlag(std::uint8_t mask, bool on);

    friend bool operator==(const ParameterImage&, const ParameterImage&) = default;

private:
    Bytes bytes_{};
};

// The standard modes differ only in their pulse limits; the other two also
// have their own Flags bit.
enum class PulseRangeMode { Standard0, Standard1, Standard2, NarrowBand, Ssr };

struct PulseLimits {
    std::uint16_t upper;  // counts of 8/49 us
    std::uint16_t lower;
};

PulseLimits pulseLimits(PulseRangeMode mode);
// "500~2500 us" and the like, as the editor's range label shows them.
std::string_view rangeText(PulseRangeMode mode);
// Standard0..2 for standard_range positions 0..2; positions are clamped.
PulseRangeMode standardMode(int position);
// A pulse-limit word in microseconds: w * 8 / 49 rounded to single precision.
float pulseLimitMicroseconds(std::uint16_t word);
// The standard position 0, 1 or 2 that an upper pulse limit reads as.
int standardPositionFor(std::uint16_t upperPulseLimit);

}  // namespace servoprog
