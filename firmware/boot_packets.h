// The 22-byte packets of the bootloader data and exit commands.
//
// Every packet is built in a 64-byte buffer filled with 0xFF first; only
// bytes 0-21 go on the wire.
//   erase packet: 0x0A, erase byte 1, erase byte 2, 19 fill bytes.
//   write packet: 0x3A, then the record bytes (LL, address high, address low,
//                 type, LL data bytes) from byte 1; bytes 5+LL to 21 are fill
//                 bytes when LL <= 16. The record's checksum would land on
//                 byte 5+LL: it is taken from there as the answer the
//                 bootloader must give, and never sent.
//   exit packet:  0xFF 0x55 0xAA, then 0xFF.
// Fill bytes are pseudo-random values 0-254 (0xFF never occurs). Erase and
// write packets are scrambled with the SessionPad before they are sent:
// byte i XOR pad byte i, for i 0-21.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <span>

namespace servoprog {

inline constexpr std::size_t kBootPacketLength = 22;
using PacketBuffer = std::array<std::uint8_t, 64>;
using SessionPad = std::array<std::uint8_t, kBootPacketLength>;

inline constexpr std::uint8_t kEraseMarker = 0x0A;
inline constexpr std::uint8_t kWriteMarker = 0x3A;
inline constexpr std::uint8_t kEraseAnswer = 0x55;

// Pseudo-random bytes 0-254 for the pad exchange and the fills. Seeded once,
// when the owner is made, so two runs never share a pad.
class FillBytes {
public:
    FillBytes();
    explicit FillBytes(std::uint32_t seed);
    std::uint8_t next();

private:
    std::mt19937 generator_;
};

PacketBuffer buildErasePacket(std::array<std::uint8_t, 2> eraseBytes, FillBytes& fill);

struct WritePacket {
    PacketBuffer bytes;
    std::uint8_t expectedAnswer;  // the checksum; 0xFF when the record ends before it
};
// Record bytes beyond the 63 the buffer holds are dropped.
WritePacket buildWritePacket(std::span<const std::uint8_t> recordBytes, FillBytes& fill);

PacketBuffer buildExitPacket();

void scramble(PacketBuffer& packet, const SessionPad& pad);

// pad byte i = sent byte i XOR received byte i.
SessionPad agreePad(std::span<const std::uint8_t, kBootPacketLength> sent,
                    std::span<const std::uint8_t, kBootPacketLength> received);

}  // namespace servoprog
