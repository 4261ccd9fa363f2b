/*
 * Tests the bootloader packet builders. FillBytes is a seeded source of filler bytes from 0 to
 * 254. buildErasePacket and buildWritePacket put a marker and the line's bytes at the front of a
 * PacketBuffer and fill the rest of its first 22 bytes from that source. buildExitPacket uses
 * fixed bytes only. scramble XORs the first 22 bytes with the SessionPad that agreePad derives
 * from the bytes sent and received in the pad exchange.
 */
#include "firmware/boot_packets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace servoprog {
namespace {

// Draws count bytes in order, so two sources with the same seed give equal vectors; the packet
// tests use this to predict the fill.
std::vector<std::uint8_t> Draw(FillBytes& fill, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes) b = fill.next();
    return bytes;
}

TEST(FillBytes, Covers0To254AndNever255) {
    FillBytes fill(1);
    const std::vector<std::uint8_t> bytes = Draw(fill, 20000);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xFF), 0);
    // With no 0xFF present, 255 distinct values can only mean that every value from 0 through 254
    // appeared in the 20000 draws.
    EXPECT_EQ(std::set<std::uint8_t>(bytes.begin(), bytes.end()).size(), 255u);
}

TEST(FillBytes, EachDefaultSourceIsSeededOnItsOwn) {
    FillBytes first;
    FillBytes second;
    // Two sources built without a seed give different first 22 bytes, so they do not share one
    // fixed default seed.
    EXPECT_NE(Draw(first, 22), Draw(second, 22));
}

TEST(BootPackets, ErasePacketCarriesMarkerBytesAndFill) {
    FillBytes fill(5);
    // Built with the same seed, reference yields exactly the fill the builder draws from fill.
    FillBytes reference(5);
    const PacketBuffer packet = buildErasePacket({0x01, 0x02}, fill);
    EXPECT_EQ(packet[0], kEraseMarker);
    EXPECT_EQ(packet[1], 0x01);
    EXPECT_EQ(packet[2], 0x02);
    // Bytes 3 to 21 are 19 fill bytes drawn in order; from byte 22 on the buffer keeps 0xFF.
    EXPECT_TRUE(std::equal(packet.begin() + 3, packet.begin() + 22, Draw(reference, 19).begin()));
    EXPECT_TRUE(std::all_of(packet.begin() + 22, packet.end(), [](auto b) { return b == 0xFF; }));
}

struct WriteCase {
    std::vector<std::uint8_t> record;
    int expectedAnswer;
    // The first packet index holding fill; for a short record it is 5 plus the data count.
    std::size_t fillFrom;  // 22: no fill bytes
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.record.size() << " record bytes"; }

class WritePacketTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WritePacketTest, TakesTheChecksumAsAnswerAndFillsAfterTheData) {
    const WriteCase& c = GetParam();
    FillBytes fill(9);
    FillBytes reference(9);
    const WritePacket write = buildWritePacket(c.record, fill);
    EXPECT_EQ(write.expectedAnswer, c.expectedAnswer);
    EXPECT_EQ(write.bytes[0], kWriteMarker);
    // The record is copied from byte 1 up to where the fill starts, so at most fillFrom − 1 bytes.
    // For example, Record(2) has 7 bytes and fillFrom 7, so 6 are compared and the checksum is
    // left out.
    const std::size_t recordSent = std::min<std::size_t>(c.fillFrom - 1, c.record.size());
    EXPECT_TRUE(std::equal(c.record.begin(), c.record.begin() + recordSent, write.bytes.begin() + 1));
    const std::vector<std::uint8_t> fillBytes = Draw(reference, 22 - c.fillFrom);
    EXPECT_TRUE(std::equal(fillBytes.begin(), fillBytes.end(), write.bytes.begin() + c.fillFrom));
    // After its 22 − fillFrom fill bytes, fill must stand where reference does, so the builder
    // draws no fill for positions it does not send.
    EXPECT_EQ(fill.next(), reference.next()) << "fill drawn for bytes that are not sent";
}

// Lays out a count byte, the address bytes 0x01 0x20, a zero type byte, count data bytes counting
// up from 0x10 and, unless withChecksum is false, the given checksum, which is not computed here.
std::vector<std::uint8_t> Record(std::uint8_t count, std::uint8_t checksum, bool withChecksum = true) {
    std::vector<std::uint8_t> bytes = {count, 0x01, 0x20, 0x00};
    for (std::uint8_t i = 0; i < count; ++i) bytes.push_back(0x10 + i);
    if (withChecksum) bytes.push_back(checksum);
    return bytes;
}

// The marker takes byte 0 and the count, two address bytes and the type take bytes 1 to 4, so the
// data run from byte 5 and the fill starts at 5 + count: for 2 data bytes that is 7. The
// checksum's place is filled, not sent, and at 17 or more data bytes the packet ends at 22. The
// expected answer is the checksum even when it cannot be sent.
INSTANTIATE_TEST_SUITE_P(
    Records, WritePacketTest,
    ::testing::Values(WriteCase{Record(2, 0x9C), 0x9C, 7},      // short record: fill from 5 + LL
                      WriteCase{Record(16, 0x40), 0x40, 21},    // the checksum's place gets fill
                      WriteCase{Record(17, 0x47), 0x47, 22},    // data fill the packet, no fill
                      WriteCase{Record(20, 0x33), 0x33, 22},    // data beyond byte 21 are cut off
                      WriteCase{Record(3, 0, false), 0xFF, 8},  // no checksum: the buffer's 0xFF
                      WriteCase{Record(0, 0x3E), 0x3E, 5}));

TEST(BootPackets, ExitPacketIsNotScrambledAndFilledWithFF) {
    const PacketBuffer packet = buildExitPacket();
    // The exit packet has fixed bytes only and draws nothing from a FillBytes.
    EXPECT_EQ(packet[0], 0xFF);
    EXPECT_EQ(packet[1], 0x55);
    EXPECT_EQ(packet[2], 0xAA);
    EXPECT_TRUE(std::all_of(packet.begin() + 3, packet.end(), [](auto b) { return b == 0xFF; }));
}

TEST(BootPackets, PadIsSentXorReceivedAndScramblingUndoesItself) {
    std::array<std::uint8_t, 22> sent{};
    std::array<std::uint8_t, 22> received{};
    for (std::size_t i = 0; i < 22; ++i) {
        sent[i] = static_cast<std::uint8_t>(i * 7);
        received[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    const SessionPad pad = agreePad(sent, received);
    // The pad is the byte-wise XOR of the 22 bytes sent and the 22 bytes received.
    for (std::size_t i = 0; i < 22; ++i) EXPECT_EQ(pad[i], sent[i] ^ received[i]);

    FillBytes fill(3);
    const PacketBuffer plain = buildErasePacket({0x12, 0x34}, fill);
    PacketBuffer packet = plain;
    scramble(packet, pad);
    for (std::size_t i = 0; i < 22; ++i) EXPECT_EQ(packet[i], plain[i] ^ pad[i]);
    // Bytes from 22 on are left untouched by scramble.
    EXPECT_TRUE(std::equal(packet.begin() + 22, packet.end(), plain.begin() + 22));
    scramble(packet, pad);
    // XOR with the same pad twice restores the bytes, so the same call scrambles and unscrambles.
    EXPECT_EQ(packet, plain);
}

}  // namespace
}  // namespace servoprog
