/*
 * Sends the boot commands through the Transport. Each call first checks LinkUp, sends through
 * sendBootCommand, and copies data from the shared reply buffer only for an accepted reply without
 * error.
 */
#include "boot_transport.h"

#include "boot_packets.h"

#include "device/timeouts.h"

#include <algorithm>

namespace servoprog {
namespace {

constexpr std::size_t kHelloPacketLength = 5;

}  // namespace

bool SendBootPacket(Transport& transport, std::uint8_t command, std::span<const std::uint8_t> packet) {
    if (!transport.state().LinkUp) return false;
    // Dropping byte 0 sends bytes 1-4 of the hello.
    if (packet.size() == kHelloPacketLength) packet = packet.subspan(1);
    return transport.sendBootCommand(command, packet);
}

std::size_t ReceiveBootReply(Transport& transport, std::span<std::uint8_t> buffer) {
    // A larger buffer would copy past the end of the reply report.
    if (!transport.state().LinkUp || buffer.size() > kReportSize - ReplyReport::kData) return 0;
    if (!transport.receiveReply(kBootReplyTimeout)) return 0;
    const Report& reply = transport.replyBuffer();
    if (!Transport::acceptedWithoutError(reply)) return 0;
    std::copy_n(reply.begin() + ReplyReport::kData, buffer.size(), buffer.begin());
    return buffer.size();
}

std::size_t LeaveBootloader(Transport& transport) {
    if (!transport.state().LinkUp) return 0;
    const PacketBuffer exit = buildExitPacket();
    // The send's result is ignored; a failed send shows up as a failed read.
    SendBootPacket(transport, CMD_BOOT_EXIT, std::span(exit).first(kBootPacketLength));
    std::uint8_t answer = 0;
    return ReceiveBootReply(transport, std::span(&answer, 1));
}

}  // namespace servoprog
