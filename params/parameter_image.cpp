/*
 * Implements the image's byte, word and flag access and the pulse-range tables. Bytes go through
 * std::array::at, words check their own bound and join two bytes high first, and flags edit byte
 * 37 in place. One private table, indexed by PulseRangeMode, serves both pulseLimits and
 * rangeText.
 */
#include "parameter_image.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace servoprog {

ParameterImage ParameterImage::fromBuffer(std::span<const std::uint8_t> buffer) {
    if (buffer.size() != kParameterImageSize)
        throw std::invalid_argument("a parameter image has 95 bytes, not " + std::to_string(buffer.size()));
    ParameterImage image;
    std::copy(buffer.begin(), buffer.end(), image.bytes_.begin());
    return image;
}

std::uint8_t ParameterImage::byte(std::size_t at) const { return bytes_.at(at); }

void ParameterImage::setByte(std::size_t at, int value) { bytes_.at(at) = static_cast<std::uint8_t>(value & 0xFF); }

std::uint16_t ParameterImage::word(std::size_t at) const {
    // Offset 94 is refused too, because its low byte would lie past the end.
    if (at + 1 >= kParameterImageSize) throw std::out_of_range("word offset " + std::to_string(at));
    // Bytes 0x3B and 0xD0 give 59 * 256 + 208 = 15312, Standard0's upper limit.
    return static_cast<std::uint16_t>(bytes_[at] << 8 | bytes_[at + 1]);
}

void ParameterImage::setWord(std::size_t at, int value) {
    if (at + 1 >= kParameterImageSize) throw std::out_of_range("word offset " + std::to_string(at));
    bytes_[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    bytes_[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

bool ParameterImage::flag(std::uint8_t mask) const { return (bytes_[offset::kFlags] & mask) != 0; }

void ParameterImage::setFlag(std::uint8_t mask, bool on) {
    auto& flags = bytes_[offset::kFlags];
    // Only the masked bits change; the other bits of byte 37 keep their value.
    flags = static_cast<std::uint8_t>(on ? flags | mask : flags & ~mask);
}

namespace {

struct ModeRow {
    PulseLimits limits;
    std::string_view text;
};

const ModeRow& row(PulseRangeMode mode) {
    static constexpr ModeRow rows[] = {
        {{15312, 3062}, "500~2500 us"},   // Standard0
        {{12862, 5512}, "900~2100 us"},   // Standard1
        {{11637, 6737}, "1100~1900 us"},  // Standard2
        {{6431, 2756}, "450~1050 us"},    // NarrowBand
        {{2878, 796}, "130~470 us"},      // Ssr
    };
    // The enum value is the row index, so the rows keep the enum's order.
    return rows[static_cast<int>(mode)];
}

}  // namespace

PulseLimits pulseLimits(PulseRangeMode mode) { return row(mode).limits; }

std::string_view rangeText(PulseRangeMode mode) { return row(mode).text; }

PulseRangeMode standardMode(int position) {
    return static_cast<PulseRangeMode>(std::clamp(position, 0, 2));
}

float pulseLimitMicroseconds(std::uint16_t word) { return static_cast<float>(word * 8.0 / 49.0); }

int standardPositionFor(std::uint16_t upperPulseLimit) {
    const float us = pulseLimitMicroseconds(upperPulseLimit);
    // The thresholds fall between the table's upper limits: 15312, 12862 and 11637 read as about
    // 2499.9, 2099.9 and 1899.9 us, so each standard mode reads back as its own position.
    if (us > 2450.0f) return 0;
    if (us > 2005.0f) return 1;
    return 2;
}

}  // namespace servoprog
