// Talks to the virtual bootloader the way the host does: agrees a pad, then
// sends packets scrambled with it. `send` carries one command report to the
// bootloader and its reply back: straight to VirtualBootloader::answer, or
// through the virtual adapter as an exchange.
#pragma once

#include "device/reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace servoprog::testing_support {

class BootSession {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Send = std::function<std::optional<Report>(const Report&)>;

    // A boot command report: byte 2 the payload's length, the payload from byte 3.
    static Report Command(std::uint8_t command, const Bytes& payload) {
        Report report{};
        report[0] = kCommandReportId;
        report[1] = command;
        report[2] = static_cast<std::uint8_t>(payload.size());
        std::copy(payload.begin(), payload.end(), report.begin() + 3);
        return report;
    }
    static Bytes Data(const Report& reply, std::size_t count) {
        return Bytes(reply.begin() + 5, reply.begin() + 5 + static_cast<std::ptrdiff_t>(count));
    }
    // A 22-byte packet that starts with `head`.
    static Bytes Packet(Bytes head) {
        head.resize(22, 0x77);
        return head;
    }
    // A write packet for `data` at `address` (the checksum is not sent).
    static Bytes Record(std::uint16_t address, const Bytes& data) {
        Bytes head{0x3A, static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                   static_cast<std::uint8_t>(address), 0x00};
        head.insert(head.end(), data.begin(), data.end());
        return Packet(head);
    }
    static Bytes Erase() { return Packet({0x0A, 0x01, 0x02}); }

    explicit BootSession(Send send) : send_(std::move(send)) {
        Bytes sent(22);
        for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(3 * i + 1);
        const auto reply = send_(Command(CMD_BOOT_SESSION, sent));
        EXPECT_TRUE(reply && (*reply)[1] == 1) << "the pad exchange is refused";
        if (!reply) return;
        const Bytes received = Data(*reply, 22);
        for (std::size_t i = 0; i < 22; ++i) pad_.push_back(sent[i] ^ received[i]);
    }

    // Sends `plain`, 22 bytes, scrambled with the pad as a data packet.
    std::optional<Report> send(const Bytes& plain) {
        Bytes scrambled = plain;
        for (std::size_t i = 0; i < 22 && i < pad_.size(); ++i) scrambled[i] ^= pad_[i];
        return send_(Command(CMD_BOOT_DATA, scrambled));
    }
    std::optional<Report> exit() { return send_(Command(CMD_BOOT_EXIT, Packet({0xFF, 0x55, 0xAA}))); }

private:
    Send send_;
    Bytes pad_;
};

}  // namespace servoprog::testing_support
