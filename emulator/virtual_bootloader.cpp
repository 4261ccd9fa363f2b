#include "virtual_bootloader.h"

#include "emulator.h"

#include "base/hex_text.h"

#include <algorithm>
#include <cstdio>

namespace servoprog {
namespace {

constexpr std::size_t kPacket = 22;
constexpr std::size_t kMaxWriteData = kPacket - 5;

std::uint8_t Checksum(const std::vector<std::uint8_t>& bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

Report Answer(const std::vector<std::uint8_t>& data) {
    Report reply = makeReply(1);
    std::copy(data.begin(), data.end(), reply.begin() + ReplyReport::kData);
    return reply;
}

}  // namespace

VirtualBootloader::VirtualBootloader() : random_(std::random_device{}()) {}

VirtualBootloader::VirtualBootloader(std::uint32_t seed) : random_(seed) {}

void VirtualBootloader::attach(Emulator& emulator) {
    const std::string fileName = emulator.stateFile().value_or("");
    state_ = bootloaderFromJson(emulator.document(), fileName);
    emulator_ = &emulator;
    emulator.servo().setBootHandler([this](const Report& command) { return answer(command); });
    changed();
}

void VirtualBootloader::setState(VirtualBootloaderState state) {
    state_ = std::move(state);
    changed();
}

void VirtualBootloader::changed() {
    if (!emulator_) return;
    bootloaderToJson(state_, emulator_->document());
    emulator_->save();
}

Report VirtualBootloader::refuse(const std::string& why) {
    violations_.push_back(why);
    return makeReply(0);
}

std::optional<Report> VirtualBootloader::answer(const Report& command) {
    if (emulator_ && !emulator_->servo().state().servoPresent) return makeReply(0);
    const std::uint8_t length = command[CommandReport::kBootLength];
    const std::uint8_t* payload = command.data() + CommandReport::kBootPayload;
    switch (command[CommandReport::kCommand]) {
    case CMD_BOOT_HELLO: {
        if (length != 4 || payload[0] != 1 || payload[1] != 2 || payload[2] != 3 || payload[3] != 4)
            return refuse("hello without the payload 01 02 03 04");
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
        std::vector<std::uint8_t> reply(kPacket);
        for (std::size_t i = 0; i < kPacket; ++i) {
            reply[i] = static_cast<std::uint8_t>(random_());
            pad[i] = payload[i] ^ reply[i];
        }
        pad_ = pad;
        dataPackets_ = 0;
        return Answer(reply);
    }
    case CMD_BOOT_DATA:
        return data(command);
    default:  // CMD_BOOT_EXIT
        if (length != kPacket || payload[0] != 0xFF || payload[1] != 0x55 || payload[2] != 0xAA)
            return refuse("exit without FF 55 AA");
        pad_.reset();
        return Answer({0x00});
    }
}

Report VirtualBootloader::data(const Report& command) {
    if (!pad_) return refuse("data packet before the pad exchange");
    if (command[CommandReport::kBootLength] != kPacket) return refuse("data packet that is not 22 bytes");
    std::array<std::uint8_t, kPacket> packet;
    for (std::size_t i = 0; i < kPacket; ++i) packet[i] = command[CommandReport::kBootPayload + i] ^ (*pad_)[i];
    const std::size_t number = dataPackets_++;
    std::uint8_t result;
    if (packet[0] == 0x0A) {
        ++erases_;
        state_.flash.clear();
        result = 0x55;
    } else if (packet[0] == 0x3A && packet[4] == 0x00) {
        const std::size_t received = std::min<std::size_t>(packet[1], kMaxWriteData);
        const std::uint16_t address = static_cast<std::uint16_t>(packet[2] << 8 | packet[3]);
        for (std::size_t i = 0; i < received; ++i)
            state_.flash[static_cast<std::uint16_t>(address + i)] = packet[5 + i];
        result = Checksum({packet.begin() + 1, packet.begin() + 5 + static_cast<std::ptrdiff_t>(received)});
    } else {
        return refuse("data packet that is neither an erase nor a data record");
    }
    changed();
    if (auto it = overrides_.find(number); it != overrides_.end()) result = it->second;
    return Answer({result});
}

std::string ExportIntelHex(const std::map<std::uint16_t, std::uint8_t>& flash) {
    std::string text;
    auto it = flash.begin();
    while (it != flash.end()) {
        const std::uint16_t address = it->first;
        std::vector<std::uint8_t> record = {0, static_cast<std::uint8_t>(address >> 8),
                                            static_cast<std::uint8_t>(address), 0x00};
        std::uint32_t next = address;
        while (it != flash.end() && it->first == next && record[0] < 16) {
            record.push_back(it->second);
            ++record[0];
            ++next;
            ++it;
        }
        record.push_back(Checksum(record));
        text += ":" + bytesToHex(record) + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

VirtualBootloaderState bootloaderFromJson(const nlohmann::json& document, const std::string& fileName) {
    VirtualBootloaderState state;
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
        state.bootId = {(*id)[0], (*id)[1]};
    }
    if (section.contains("flash")) {
        const nlohmann::json& flash = section["flash"];
        if (!flash.is_array()) throw fail(".flash\" must be a list");
        for (const nlohmann::json& run : flash) {
            const bool shaped = run.is_object() && run.contains("address") && run["address"].is_number_unsigned() &&
                                run.contains("data") && run["data"].is_string();
            const auto bytes = shaped ? hexToBytes(run["data"].get<std::string>()) : std::nullopt;
            const std::uint64_t address = shaped ? run["address"].get<std::uint64_t>() : 0;
            // Apart, so that no address wraps the sum back into range.
            if (!bytes || address > 0xFFFF || bytes->size() > 0x10000 - address)
                throw fail(".flash\" entries must be {\"address\": 0-65535, \"data\": hexadecimal digits} inside 64 KiB");
            for (std::size_t i = 0; i < bytes->size(); ++i)
                state.flash[static_cast<std::uint16_t>(address + i)] = (*bytes)[i];
        }
    }
    return state;
}

void bootloaderToJson(const VirtualBootloaderState& state, nlohmann::json& document) {
    if (!document.is_object()) document = nlohmann::json::object();
    nlohmann::json runs = nlohmann::json::array();
    auto it = state.flash.begin();
    while (it != state.flash.end()) {
        const std::uint16_t address = it->first;
        std::vector<std::uint8_t> bytes;
        std::uint32_t next = address;
        while (it != state.flash.end() && it->first == next) {
            bytes.push_back(it->second);
            ++next;
            ++it;
        }
        runs.push_back({{"address", address}, {"data", bytesToHex(bytes)}});
    }
    document["bootloader"] = {{"marker", std::string(1, state.marker)},
                              {"version", state.version},
                              {"id", bytesToHex(state.bootId)},
                              {"flash", runs}};
}

}  // namespace servoprog
