// Chunked memory transfers, boot commands and the poll's identity exchange
// through the virtual servo, paced by a manual clock.
#include "emulator/virtual_adapter.h"
#include "link/transport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>

namespace servoprog {
namespace {

using std::chrono::milliseconds;

// Fixture shared by the transport tests: a virtual servo with recognisable memory, a
// VirtualAdapter over it that runs on the same ManualClock, and a Transport that reaches the
// adapter only through the device claimed in LinkState.
class TransportTest : public ::testing::Test {
protected:
    TransportTest() {
        VirtualServoState s;
        // Memory counts up from 0x40, one per address and wrapping past 0xFF, so bytes read back
        // show which address they came from.
        std::iota(s.memory.begin(), s.memory.end(), std::uint8_t{0x40});
        servo.setState(s);
        adapter = std::make_shared<VirtualAdapter>(servo, clock);
        // The device is claimed after transport was built; the tests rely on Transport finding it
        // through state when a call is made.
        state.ClaimedDevice = adapter;
    }

    // Commands carry the address big-endian in bytes 2 and 3: bytes 0x00 and 0x3B give 59, the
    // start of a whole image's second chunk.
    static unsigned address(const Report& command) { return command[2] << 8 | command[3]; }

    ManualClock clock;
    VirtualServo servo;
    std::shared_ptr<VirtualAdapter> adapter;
    LinkState state;
    // Declared after state and clock, so both already exist when this initializer runs.
    Transport transport{state, clock};
};

// One chunking scenario: a transfer of length bytes at address, and the address and length that
// each sent command must carry, in order.
struct ChunkCase {
    const char* name;
    std::uint16_t address;
    std::uint16_t length;
    std::vector<std::pair<unsigned, unsigned>> chunks;  // address, length
};

class ChunkTest : public TransportTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkTest, ReadAndWriteSplitIntoPacedChunks) {
    const ChunkCase& c = GetParam();
    for (const std::uint8_t command : {CMD_READ_MEMORY, CMD_WRITE_MEMORY}) {
        adapter->clearRecords();
        // One byte longer than the transfer and filled with 0xEE, so a read that writes past
        // length shows up in the final byte.
        std::vector<std::uint8_t> buffer(c.length + 1, 0xEE);
        const auto start = clock.now();
        const bool ok = command == CMD_READ_MEMORY
                            ? transport.ReadServoMemory(command, c.address, buffer.data(), c.length)
                            : transport.WriteServoMemory(command, c.address, buffer.data(), c.length);
        EXPECT_TRUE(ok);
        const auto commands = adapter->commands();
        // A zero-length transfer sends no command at all and still reports success.
        ASSERT_EQ(commands.size(), c.chunks.size());
        for (std::size_t i = 0; i < commands.size(); ++i) {
            // Every command has 4 in byte 0, the command code in byte 1 and the chunk length in
            // byte 4.
            EXPECT_EQ(commands[i][0], 4);
            EXPECT_EQ(commands[i][1], command);
            EXPECT_EQ(address(commands[i]), c.chunks[i].first);
            EXPECT_EQ(commands[i][4], c.chunks[i].second);
        }
        // A 25 ms pause before every chunk, the first included.
        const auto& records = adapter->records();
        for (std::size_t i = 0, chunk = 0; i < records.size(); ++i) {
            // Only records the host sent are paced; replies are skipped and do not advance the
            // chunk count. For FullAndOne the two commands leave at 25 and 50 ms.
            if (!records[i].fromHost) continue;
            EXPECT_EQ(records[i].time - start, milliseconds(25 * (++chunk)));
        }
        if (command == CMD_READ_MEMORY && c.length > 0) {
            for (std::size_t i = 0; i < c.length; ++i) EXPECT_EQ(buffer[i], servo.state().memory[c.address + i]);
            EXPECT_EQ(buffer[c.length], 0xEE) << "read past the length";
        }
    }
}

// Chunks hold at most 59 bytes and each starts where the previous one ended: 60 bytes at 10 become
// 59 at 10 and 1 at 69, and 95 bytes become 59 at 0x0000 and 36 at 0x003B.
INSTANTIATE_TEST_SUITE_P(Lengths, ChunkTest,
                         ::testing::Values(ChunkCase{"Nothing", 0, 0, {}}, ChunkCase{"OneFull", 0, 59, {{0, 59}}},
                                           ChunkCase{"FullAndOne", 10, 60, {{10, 59}, {69, 1}}},
                                           ChunkCase{"WholeImage", 0, 95, {{0x0000, 59}, {0x003B, 36}}}),
                         [](const auto& param) { return std::string(param.param.name); });

struct ReplyCase {
    const char* name;
    Fault fault;
    bool readOk;
    bool writeOk;
};

class ReplyTest : public TransportTest, public ::testing::WithParamInterface<ReplyCase> {};

// Fault indices count commands across the whole test, so the read is command 0 and the write after
// it is command 1.
TEST_P(ReplyTest, AcceptanceOfReadsAndWrites) {
    std::array<std::uint8_t, 4> buffer{};
    adapter->injectFault(0, GetParam().fault);
    EXPECT_EQ(transport.ReadServoMemory(CMD_READ_MEMORY, 0, buffer.data(), 4), GetParam().readOk);
    adapter->injectFault(1, GetParam().fault);
    EXPECT_EQ(transport.WriteServoMemory(CMD_WRITE_MEMORY, 0, buffer.data(), 4), GetParam().writeOk);
}

// Reads and writes judge a reply differently: an error byte fails a read but not a write, and
// Acknowledge2 is accepted by both.
INSTANTIATE_TEST_SUITE_P(Faults, ReplyTest,
                         ::testing::Values(ReplyCase{"Refused", Fault::Refuse, false, false},
                                           ReplyCase{"ErrorByte", Fault::ErrorByte, false, true},
                                           ReplyCase{"Acknowledge2", Fault::Acknowledge2, true, true},
                                           ReplyCase{"NoReply", Fault::NoReply, false, false},
                                           ReplyCase{"WriteFails", Fault::WriteFails, false, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(TransportTest, NoReplyWaitsOutTheMemoryTimeout) {
    std::array<std::uint8_t, 4> buffer{};
    adapter->injectFault(0, Fault::NoReply);
    const auto start = clock.now();
    EXPECT_FALSE(transport.ReadServoMemory(CMD_READ_MEMORY, 0, buffer.data(), 4));
    // The first chunk's 25 ms pause plus the full 500 ms wait for a reply; the adapter then
    // records a Timeout.
    EXPECT_EQ(clock.now() - start, milliseconds(25 + 500));
    EXPECT_EQ(adapter->lastError(), DeviceError::Timeout);
}

TEST_F(TransportTest, FailureOnSecondChunkKeepsTheFirst) {
    std::array<std::uint8_t, kImageSize> buffer{};
    // The 95-byte read takes commands 0 and 1, so this refuses its second chunk. The first 59
    // bytes have already been copied and the rest stay zero.
    adapter->injectFault(1, Fault::Refuse);
    EXPECT_FALSE(transport.ReadServoMemory(CMD_READ_MEMORY, 0, buffer.data(), kImageSize));
    for (std::size_t i = 0; i < kImageSize; ++i)
        EXPECT_EQ(buffer[i], i < 59 ? servo.state().memory[i] : 0) << "byte " << i;

    // A write that fails on its second chunk has already changed the first.
    std::array<std::uint8_t, kImageSize> zeros{};
    // The read used commands 0 and 1, so command 3 is the write's second chunk; memory[58], the
    // first chunk's last byte, is already zero.
    adapter->injectFault(3, Fault::Refuse);
    EXPECT_FALSE(transport.WriteServoMemory(CMD_WRITE_MEMORY, 0, zeros.data(), kImageSize));
    EXPECT_EQ(servo.state().memory[58], 0);
}

TEST_F(TransportTest, BytesAfterTheChunkKeepWhatTheLastCommandLeft) {
    std::array<std::uint8_t, kImageSize> image{};
    std::iota(image.begin(), image.end(), std::uint8_t{1});
    // Writes bytes 1..95 in two chunks. Each chunk's payload starts at byte 5 of its command, so
    // command byte i carries image[i - 5] in the first chunk.
    ASSERT_TRUE(transport.WriteServoMemory(CMD_WRITE_MEMORY, 0, image.data(), kImageSize));
    std::array<std::uint8_t, 4> identity{};
    ASSERT_TRUE(transport.ReadServoMemory(CMD_IDENTIFY, 0, identity.data(), 4));

    const auto commands = adapter->commands();
    // Two write chunks, then the identity query.
    ASSERT_EQ(commands.size(), 3u);
    // Second write chunk: 36 fresh bytes, then the first chunk's bytes 41..63.
    for (std::size_t i = 41; i < 64; ++i) EXPECT_EQ(commands[1][i], image[i - 5]) << "byte " << i;
    // The identity query carries the whole tail of the last write.
    for (std::size_t i = 5; i < 64; ++i) EXPECT_EQ(commands[2][i], commands[1][i]) << "byte " << i;
}

// Memory chunks and boot commands share the command buffer, and neither
// clears what it does not fill: a shorter command after a longer one carries
// the longer one's tail, from `tail` to byte 63. The poll's identity exchange
// between them changes nothing of that.
struct TailCase {
    const char* name;
    std::function<void(Transport&)> longer;
    std::function<void(Transport&)> shorter;
    // The first byte the shorter command leaves alone, which is header length plus payload: 3 + 22
    // for a boot packet, 4 + 1 for a read chunk whose last own byte is its length, and 5 + 4 for a
    // four-byte write.
    std::size_t tail;
};

// Lets gtest print a case by its name instead of dumping the std::function members.
void PrintTo(const TailCase& c, std::ostream* out) { *out << c.name; }

class TailTest : public TransportTest, public ::testing::WithParamInterface<TailCase> {};

// Gives size bytes counting up from first and wrapping past 0xFF.
std::vector<std::uint8_t> counting(std::size_t size, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST_P(TailTest, ShorterCommandCarriesTheLongerOnesTail) {
    const TailCase& c = GetParam();
    c.longer(transport);
    const Report longer = adapter->commands().back();
    c.shorter(transport);
    const Report shorter = adapter->commands().back();
    // Guards against the shorter command never going out. In that case the last report would still
    // be the longer one, and the tail check would pass trivially.
    ASSERT_NE(shorter[1], longer[1]) << "the shorter command was sent";
    for (std::size_t i = c.tail; i < kReportSize; ++i) EXPECT_EQ(shorter[i], longer[i]) << "byte " << i;
    // The byte just before tail must differ, which pins tail as the exact boundary rather than
    // some later byte.
    EXPECT_NE(shorter[c.tail - 1], longer[c.tail - 1]) << "the shorter command's last byte is its own";
}

const auto memoryWrite = [](Transport& t) {
    // One full chunk of bytes counting from 1, in a single command.
    const auto bytes = counting(CommandReport::kMaxChunk, 1);
    t.WriteServoMemory(CMD_WRITE_MEMORY, 0, bytes.data(), CommandReport::kMaxChunk);
};
// Seventy counting bytes from 0x80, a longer payload than any shorter case in the table.
const auto longBoot = [](Transport& t) { t.sendBootCommand(CMD_BOOT_SESSION, counting(70, 0x80)); };
const auto dataPacket = [](Transport& t) { t.sendBootCommand(CMD_BOOT_DATA, counting(22, 0xA0)); };
const auto shortRead = [](Transport& t) {
    std::array<std::uint8_t, 4> destination{};
    t.ReadServoMemory(CMD_READ_MEMORY, 0x20, destination.data(), 4);
};
const auto shortWrite = [](Transport& t) {
    const std::array<std::uint8_t, 4> bytes{0xF1, 0xF2, 0xF3, 0xF4};
    t.WriteServoMemory(CMD_WRITE_MEMORY, 0, bytes.data(), 4);
};
const auto pollThenRead = [](Transport& t) {
    // Snapshot of the memory reply buffer. It is compared after the poll to show the identity
    // reply went to a buffer of its own.
    const Report before = t.replyBuffer();
    Report reply{};
    EXPECT_TRUE(t.sendIdentityQuery());
    EXPECT_TRUE(t.receiveReply(reply, milliseconds(500)));
    EXPECT_EQ(reply[ReplyReport::kData], kIdentityFamilyA);
    EXPECT_EQ(t.replyBuffer(), before) << "the poll's reply has a buffer of its own";
    // The read goes out after the poll, so the tail check against memoryWrite's command shows the
    // identity exchange left the command bytes as the write had left them.
    shortRead(t);
};

INSTANTIATE_TEST_SUITE_P(
    Commands, TailTest,
    ::testing::Values(TailCase{"BootPacketAfterMemoryWrite", memoryWrite, dataPacket, 3 + 22},
                      TailCase{"ReadChunkAfterBootPacket", longBoot, shortRead, 4 + 1},
                      TailCase{"WriteChunkAfterBootPacket", longBoot, shortWrite, 5 + 4},
                      TailCase{"BootPacketAfterLongerBootPacket", longBoot, dataPacket, 3 + 22},
                      TailCase{"ReadChunkAfterPollAfterWrite", memoryWrite, pollThenRead, 4 + 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TransportTest, AddressWrapsAfterFFFF) {
    std::array<std::uint8_t, 60> bytes{};
    // 60 bytes from 0xFFE0 are split into 59 at 0xFFE0, then 1 at 0xFFE0 + 59 = 0x1001B, which is
    // masked to 0x001B.
    transport.WriteServoMemory(CMD_WRITE_MEMORY, 0xFFE0, bytes.data(), 60);
    const auto commands = adapter->commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(address(commands[0]), 0xFFE0u);
    EXPECT_EQ(address(commands[1]), (0xFFE0u + 59) & 0xFFFF);
}

TEST_F(TransportTest, NoClaimedDeviceFails) {
    // With no claimed device every call fails instead of sending, and that includes both
    // receiveReply overloads.
    state.ClaimedDevice.reset();
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_FALSE(transport.ReadServoMemory(CMD_READ_MEMORY, 0, buffer.data(), 4));
    EXPECT_FALSE(transport.sendBootCommand(CMD_BOOT_HELLO, std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_FALSE(transport.sendIdentityQuery());
    EXPECT_FALSE(transport.receiveReply(milliseconds(500)));
    Report reply{};
    EXPECT_FALSE(transport.receiveReply(reply, milliseconds(500)));
}

}  // namespace
}  // namespace servoprog
