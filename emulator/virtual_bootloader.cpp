/*
 * Emulates the bootloader's side of the protocol over a flash image: a hello reports marker,
 * version and id, a session exchange sets a 22-byte pad from the host's bytes and random ones, and
 * each later data packet, unmasked with that pad, either erases the flash or programs one data
 * record and is answered with a result byte that can be overridden per packet number. Malformed
 * commands are refused and their reason kept in violations_. Each change to the state is reported
 * through onChange_. The free functions turn a flash image into Intel HEX text and move the
 * bootloader state to and from the state file's "bootloader" section.
 */
#include "virtual_bootloader.h"

#include "state_file.h"

#include "base/hex_text.h"

#include <algorithm>
#include <cstdio>

namespace servoprog {
namespace {

constexpr std::size_t kPacket = 22;
// Data room left after the five leading bytes (kind, length, address high, address low, record
// type): 22 - 5 = 17.
constexpr std::size_t kMaxWriteData = kPacket - 5;

// Two's complement of the byte sum, so the bytes plus the checksum add to 0 mod 256: for 02 01 00
// 00 AA 55 the sum 0x102 keeps 0x02, giving 0xFE; a sum ending in 00 gives 0x100, which the cast
// turns into 0.
std::uint8_t Checksum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

// The reply header comes from makeReply(1) and `data` is copied in from kData on; refuse() returns
// makeReply(0) instead.
Report Answer(const std::vector<std::uint8_t>& data) {
    Report reply = makeReply(1);
    std::copy(data.begin(), data.end(), reply.begin() + ReplyReport::kData);
    return reply;
}

}  // namespace

// Seeded from std::random_device, so the session replies differ between runs; the seeded
// constructor gives the same replies for the same seed.
VirtualBootloader::VirtualBootloader() : random_(std::random_device{}()) {}

VirtualBootloader::VirtualBootloader(std::uint32_t seed) : random_(seed) {}

void VirtualBootloader::setState(VirtualBootloaderState state) {
    state_ = std::move(state);
    changed({BootloaderChange::Kind::Replaced, 0, {}});
}

void VirtualBootloader::changed(const BootloaderChange& change) {
    if (onChange_) onChange_(change);
}

Report VirtualBootloader::refuse(const std::string& why) {
    violations_.push_back(why);
    return makeReply(0);
}

std::optional<Report> VirtualBootloader::answer(const Report& command) {
    // While the servoPresent_ callback reports no servo, every command gets makeReply(0) and no
    // violation is noted.
    if (servoPresent_ && !servoPresent_()) return makeReply(0);
    const std::uint8_t length = command[CommandReport::kBootLength];
    const std::uint8_t* payload = command.data() + CommandReport::kBootPayload;
    switch (command[CommandReport::kCommand]) {
    case CMD_BOOT_HELLO: {
        if (length != 4 || payload[0] != 1 || payload[1] != 2 || payload[2] != 3 || payload[3] != 4)
            return refuse("hello without the payload 01 02 03 04");
        // A hello drops the pad, so data packets need a new session exchange after it.
        pad_.reset();
        std::vector<std::uint8_t> hello{static_cast<std::uint8_t>(state_.marker)};
        hello.insert(hello.end(), state_.version.begin(), state_.version.end());
        hello.push_back(state_.bootId[0]);
        hello.push_back(state_.bootId[1]);
        return Answer(hello);
    }
    case CMD_BOOT_SESSION: {
        if (length != kPacket) return refuse("session exchange of " + std::to_string(length) + " bytes");
        std::array<std::uint8_t, kPacket> pad;
        // The pad is each host byte XOR the random reply byte at the same place; the same pad
        // unmasks every data packet until the next hello, session or exit.
        std::vector<std::uint8_t> reply(kPacket);
        for (std::size_t i = 0; i < kPacket; ++i) {
            reply[i] = static_cast<std::uint8_t>(random_());
            pad[i] = payload[i] ^ reply[i];
        }
        pad_ = pad;
        // Packet numbers restart at 0 with each session, and overrides_ is keyed by them.
        dataPackets_ = 0;
        return Answer(reply);
    }
    case CMD_BOOT_DATA:
        return data(command);
    // Any command other than the three above is taken as an exit.
    default:  // CMD_BOOT_EXIT
        if (length != kPacket || payload[0] != 0xFF || payload[1] != 0x55 || payload[2] != 0xAA)
            return refuse("exit without FF 55 AA");
        pad_.reset();
        return Answer({0x00});
    }
}

Report VirtualBootloader::data(const Report& command) {
    // These two refusals come before the count and use no packet number; the refusal of an unknown
    // kind below does use one.
    if (!pad_) return refuse("data packet before the pad exchange");
    if (command[CommandReport::kBootLength] != kPacket) return refuse("data packet that is not 22 bytes");
    std::array<std::uint8_t, kPacket> packet;
    for (std::size_t i = 0; i < kPacket; ++i) packet[i] = command[CommandReport::kBootPayload + i] ^ (*pad_)[i];
    const std::size_t number = dataPackets_++;
    std::uint8_t result;
    if (packet[0] == 0x0A) {
        ++erases_;
        state_.flash.erase();
        changed({BootloaderChange::Kind::Erased, 0, {}});
        result = 0x55;
    } else if (packet[0] == 0x3A && packet[4] == 0x00) {
        // A claimed length above 17 is cut to the bytes the packet can hold.
        const std::size_t received = std::min<std::size_t>(packet[1], kMaxWriteData);
        // Big-endian: bytes 01 00 give address 0x0100.
        const std::uint16_t address = static_cast<std::uint16_t>(packet[2] << 8 | packet[3]);
        const std::span<const std::uint8_t> bytes(packet.data() + 5, received);
        state_.flash.program(address, bytes);
        // The span points into the local packet, so it is valid only during the callback.
        changed({BootloaderChange::Kind::Programmed, address, bytes});
        // The sum covers length, address, record type and data, not the leading 3A.
        result = Checksum(std::span<const std::uint8_t>(packet.data() + 1, 4 + received));
    } else {
        return refuse("data packet that is neither an erase nor a data record");
    }
    // An override for this packet number replaces the computed result, for an erase and a data
    // record alike.
    if (auto it = overrides_.find(number); it != overrides_.end()) result = it->second;
    return Answer({result});
}

// Writes one type-00 record per piece of at most 16 bytes, lowest address first, each as count,
// address high, address low, 00, the data and their checksum, then the end-of-file record; a blank
// image gives only that last record.
std::string exportIntelHex(const FlashImage& flash) {
    std::string text;
    flash.forEachRun(
        [&](std::uint16_t address, std::span<const std::uint8_t> bytes) {
            std::vector<std::uint8_t> record = {static_cast<std::uint8_t>(bytes.size()),
                                                static_cast<std::uint8_t>(address >> 8),
                                                static_cast<std::uint8_t>(address), 0x00};
            record.insert(record.end(), bytes.begin(), bytes.end());
            record.push_back(Checksum(record));
            // A char, not ":": GCC 12 takes a literal put before a temporary
            // string for an overlapping copy and warns (-Wrestrict).
            text += ':' + bytesToHex(record) + "\r\n";
        },
        16);
    return text + ":00000001FF\r\n";
}

// Keys left out keep the defaults of a new VirtualBootloaderState, and a document without the
// section returns those defaults whole.
VirtualBootloaderState bootloaderFromJson(const nlohmann::json& document, const std::string& fileName) {
    VirtualBootloaderState state;
    // Every message starts with the file name and the key path, such as ".marker" making
    // "bootloader.marker".
    const auto fail = [&](const std::string& what) { return StateFileError(fileName + ": \"bootloader" + what); };
    if (!document.is_object() || !document.contains("bootloader")) return state;
    const nlohmann::json& section = document["bootloader"];
    if (!section.is_object()) throw fail("\" must be an object");
    if (section.contains("marker")) {
        const nlohmann::json& marker = section["marker"];
        if (!marker.is_string() || marker.get<std::string>().size() != 1)
            throw fail(".marker\" must be a string of 1 character");
        state.marker = marker.get<std::string>()[0];
    }
    if (section.contains("version")) {
        const nlohmann::json& version = section["version"];
        if (!version.is_string() || version.get<std::string>().size() != 3)
            throw fail(".version\" must be a string of 3 characters");
        state.version = version.get<std::string>();
    }
    if (section.contains("id")) {
        const auto id = section["id"].is_string() ? hexToBytes(section["id"].get<std::string>()) : std::nullopt;
        if (!id || id->size() != 2) throw fail(".id\" must be a string of 4 hexadecimal digits");
        // The first hex byte becomes bootId[0], the first byte after the version in a hello reply.
        state.bootId = {(*id)[0], (*id)[1]};
    }
    if (section.contains("flash")) {
        const nlohmann::json& flash = section["flash"];
        if (!flash.is_array()) throw fail(".flash\" must be a list");
        // Runs are programmed in list order, so where two overlap the later run's bytes stand.
        for (std::size_t i = 0; i < flash.size(); ++i) {
            const nlohmann::json& run = flash[i];
            const bool shaped = run.is_object() && run.contains("address") && run["address"].is_number_unsigned() &&
                                run.contains("data") && run["data"].is_string();
            const auto bytes = shaped ? hexToBytes(run["data"].get<std::string>()) : std::nullopt;
            // At address 0xFFF0, for one, at most 16 bytes pass the check below.
            const std::uint64_t address = shaped ? run["address"].get<std::uint64_t>() : 0;
            // Compared without adding, so no address can wrap back inside.
            if (!bytes || address >= FlashImage::kSize || bytes->size() > FlashImage::kSize - address)
                throw fail(".flash[" + std::to_string(i) +
                           "]\" must be {\"address\": 0-65535, \"data\": hexadecimal digits} ending inside 64 KiB");
            state.flash.program(static_cast<std::uint16_t>(address), *bytes);
        }
    }
    return state;
}

void bootloaderToJson(const VirtualBootloaderState& state, nlohmann::json& document) {
    if (!document.is_object()) document = nlohmann::json::object();
    // The runs are not cut, so each stays one list entry however long; the whole section is
    // replaced, while other top-level keys are left alone.
    nlohmann::json runs = nlohmann::json::array();
    state.flash.forEachRun([&](std::uint16_t address, std::span<const std::uint8_t> bytes) {
        runs.push_back({{"address", address}, {"data", bytesToHex(bytes)}});
    });
    document["bootloader"] = {{"marker", std::string(1, state.marker)},
                              {"version", state.version},
                              {"id", bytesToHex(state.bootId)},
                              {"flash", std::move(runs)}};
}

}  // namespace servoprog
