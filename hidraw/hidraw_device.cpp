/*
 * Carries reports to and from an adapter's hidraw node through hidapi, opening the node lazily in
 * ensureOpen before each write or read. Every call leaves its result in lastError_, None on
 * success, so a false return can be explained afterwards.
 */
#include "hidraw_device.h"

#include "base/utf8.h"

#include <hidapi/hidapi.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace servoprog {

// Null gives an empty string; each wchar_t goes to appendUtf8 as one code point.
std::string wideToUtf8(const wchar_t* text) {
    std::string out;
    if (!text) return out;
    for (; *text; ++text) appendUtf8(out, static_cast<char32_t>(*text));
    return out;
}

HidrawDevice::HidrawDevice(std::string path, std::uint16_t vendorId, std::uint16_t productId,
                           std::string productName)
    : path_(std::move(path)), vendorId_(vendorId), productId_(productId), productName_(std::move(productName)) {}

HidrawDevice::~HidrawDevice() {
    if (handle_) hid_close(handle_);
}

bool HidrawDevice::ensureOpen() {
    if (handle_) return true;
    handle_ = hid_open_path(path_.c_str());
    if (handle_) return true;
    // hidapi does not keep errno; a second plain open tells a missing access
    // right apart from a node that is gone or broken.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    // Read at once, before close can change errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    // A plain open that succeeds means access is allowed, so hidapi failed for another reason:
    // OpenFailed.
    lastError_ = (fd < 0 && (error == EACCES || error == EPERM)) ? DeviceError::PermissionDenied
                                                                 : DeviceError::OpenFailed;
    return false;
}

void HidrawDevice::discardLateReplies() {
    Report late{};
    // Each read has a zero timeout, so the loop ends at the first empty read or after 64 reports.
    for (int i = 0; i < 64 && hid_read_timeout(handle_, late.data(), late.size(), 0) > 0; ++i) {
    }
}

bool HidrawDevice::writeReport(const Report& report) {
    if (!ensureOpen()) return false;
    discardLateReplies();
    if (hid_write(handle_, report.data(), report.size()) != static_cast<int>(report.size())) {
        lastError_ = DeviceError::Io;
        return false;
    }
    lastError_ = DeviceError::None;
    return true;
}

bool HidrawDevice::readReport(Report& report, std::chrono::milliseconds timeout) {
    if (!ensureOpen()) return false;
    Report in{};
    const int n = hid_read_timeout(handle_, in.data(), in.size(), static_cast<int>(timeout.count()));
    if (n <= 0) {
        lastError_ = n == 0 ? DeviceError::Timeout : DeviceError::Io;
        return false;
    }
    // A partial report is refused and `report` is left untouched; it is only assigned from a full
    // read.
    if (n < static_cast<int>(in.size())) {
        lastError_ = DeviceError::ShortReport;
        return false;
    }
    report = in;
    lastError_ = DeviceError::None;
    return true;
}

}  // namespace servoprog
