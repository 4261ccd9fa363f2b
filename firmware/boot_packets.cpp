/*
 * Builds the erase, write and exit packets in 64-byte buffers filled with 0xFF, and draws their
 * fill bytes from FillBytes. The session pad is derived, and packets scrambled with it, by
 * byte-wise XOR over the first 22 bytes.
 */
#include "boot_packets.h"

#include <algorithm>

namespace servoprog {
namespace {

PacketBuffer filledBuffer() {
    PacketBuffer buffer;
    buffer.fill(0xFF);
    return buffer;
}

void fillFrom(PacketBuffer& packet, std::size_t first, FillBytes& fill) {
    for (std::size_t i = first; i < kBootPacketLength; ++i) packet[i] = fill.next();
}

}  // namespace

FillBytes::FillBytes() : generator_(std::random_device{}()) {}

FillBytes::FillBytes(std::uint32_t seed) : generator_(seed) {}

// The remainder of a division by 255 is 0 to 254, so a fill byte is never 0xFF.
std::uint8_t FillBytes::next() { return static_cast<std::uint8_t>(generator_() % 255); }

PacketBuffer buildErasePacket(std::array<std::uint8_t, 2> eraseBytes, FillBytes& fill) {
    PacketBuffer packet = filledBuffer();
    packet[0] = kEraseMarker;
    packet[1] = eraseBytes[0];
    packet[2] = eraseBytes[1];
    fillFrom(packet, 3, fill);
    return packet;
}

WritePacket buildWritePacket(std::span<const std::uint8_t> recordBytes, FillBytes& fill) {
    WritePacket write{filledBuffer(), 0xFF};
    write.bytes[0] = kWriteMarker;
    const std::size_t kept = std::min(recordBytes.size(), write.bytes.size() - 1);
    std::copy_n(recordBytes.begin(), kept, write.bytes.begin() + 1);
    // An empty record takes count 0xFF, which puts the checksum position at 260, outside the
    // buffer, so expectedAnswer keeps 0xFF.
    const std::size_t count = recordBytes.empty() ? 0xFF : recordBytes[0];
    const std::size_t checksumAt = 5 + count;
    if (checksumAt < write.bytes.size()) write.expectedAnswer = write.bytes[checksumAt];
    // With LL 16 the checksum sits at byte 21 and is read above before this fill overwrites it;
    // with LL 17 it sits at byte 22, past the wire, and no fill runs.
    if (count <= 16) fillFrom(write.bytes, checksumAt, fill);
    return write;
}

PacketBuffer buildExitPacket() {
    PacketBuffer packet = filledBuffer();
    packet[0] = 0xFF;
    packet[1] = 0x55;
    packet[2] = 0xAA;
    return packet;
}

void scramble(PacketBuffer& packet, const SessionPad& pad) {
    for (std::size_t i = 0; i < pad.size(); ++i) packet[i] ^= pad[i];
}

SessionPad agreePad(std::span<const std::uint8_t, kBootPacketLength> sent,
                    std::span<const std::uint8_t, kBootPacketLength> received) {
    SessionPad pad;
    for (std::size_t i = 0; i < pad.size(); ++i) pad[i] = sent[i] ^ received[i];
    return pad;
}

}  // namespace servoprog
