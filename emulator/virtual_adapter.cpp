/*
 * Plays a HidDevice over a VirtualServo: writeReport numbers and records each command, applies any
 * fault set for its exchange and keeps the servo's answer in pending_, flagged to arrive cut or
 * late, and readReport then hands over, delays or drops that one reply. Each write first discards
 * any unread reply.
 */
#include "virtual_adapter.h"

namespace servoprog {

VirtualAdapter::VirtualAdapter(VirtualServo& servo, Clock& clock, std::string path, std::uint16_t vendorId,
                               std::uint16_t productId)
    : servo_(servo), clock_(clock), path_(std::move(path)), vendorId_(vendorId), productId_(productId) {}

bool VirtualAdapter::writeReport(const Report& report) {
    // Cleared before any check, so even a failed write leaves nothing for the next read.
    pending_.reset();
    pendingCut_ = pendingLate_ = false;
    // Once unplugged, a write takes no exchange number and no record.
    if (unplugged_) {
        lastError_ = DeviceError::Io;
        return false;
    }
    const std::size_t exchange = exchanges_++;
    records_.push_back({clock_.now(), true, report});

    std::optional<Fault> fault;
    if (auto it = faults_.find(exchange); it != faults_.end()) fault = it->second;
    // These faults still use up the exchange number and record, but the servo never sees the
    // command.
    if (fault == Fault::WriteFails || fault == Fault::NoPermission) {
        lastError_ = fault == Fault::WriteFails ? DeviceError::Io : DeviceError::PermissionDenied;
        return false;
    }
    // The write succeeds with no reply; later reads fail with Io at once.
    if (fault == Fault::Unplug) {
        unplugged_ = true;
        if (onUnplug_) onUnplug_(path_);
        lastError_ = DeviceError::None;
        return true;
    }

    pending_ = servo_.answer(report);
    // A fault changes only a reply that exists; with no answer it does nothing.
    if (pending_ && fault) {
        Report& reply = *pending_;
        switch (*fault) {
        case Fault::NoReply: pending_.reset(); break;
        case Fault::Refuse: reply[ReplyReport::kAcknowledge] = 0; break;
        case Fault::ErrorByte:
            reply[ReplyReport::kAcknowledge] = 1;
            reply[ReplyReport::kError] = 5;
            break;
        case Fault::Acknowledge2: reply[ReplyReport::kAcknowledge] = 2; break;
        case Fault::ShortReply: pendingCut_ = true; break;
        case Fault::LateReply: pendingLate_ = true; break;
        case Fault::WriteFails:
        case Fault::NoPermission:
        case Fault::Unplug: break;
        }
    }
    lastError_ = DeviceError::None;
    return true;
}

bool VirtualAdapter::readReport(Report& report, std::chrono::milliseconds timeout) {
    if (!pending_) {
        // Nothing will come: wait out the time limit as a real read would.
        if (!unplugged_) clock_.sleep(timeout);
        lastError_ = unplugged_ ? DeviceError::Io : DeviceError::Timeout;
        return false;
    }
    // pending_ is kept, so the next read delivers it unless a write comes first.
    if (pendingLate_) {
        pendingLate_ = false;
        clock_.sleep(timeout);
        lastError_ = DeviceError::Timeout;
        return false;
    }
    if (pendingCut_) {
        pendingCut_ = false;
        pending_.reset();
        lastError_ = DeviceError::ShortReport;
        return false;
    }
    report = *pending_;
    pending_.reset();
    records_.push_back({clock_.now(), false, report});
    lastError_ = DeviceError::None;
    return true;
}

std::vector<Report> VirtualAdapter::commands() const {
    std::vector<Report> result;
    for (const auto& record : records_)
        if (record.fromHost) result.push_back(record.bytes);
    return result;
}

}  // namespace servoprog
