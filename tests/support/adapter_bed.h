// The adapter on a faked hidraw node: a umockdev test bed holding the
// adapter's udev description, answering the hidraw ioctls hidapi makes, and
// serving the node's device end with the virtual servo, one 64-byte reply per
// 64-byte command.
//
// A program reaches the bed through the umockdev preload library: either it
// builds the bed itself while running under the preload (the link tests), or
// it is started by a program that built one, with the bed's environment
// (UMOCKDEV_DIR) and the preload handed down (the recordings' host).
#pragma once

#include "emulator/virtual_adapter.h"

#include <umockdev.h>

#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace servoprog::testing_support {

constexpr const char* kAdapterNode = "/dev/hidraw0";
constexpr const char* kAdapterSysfs = "/sys/devices/usb1/1-1/1-1:1.0/0003:0471:13AA.0001/hidraw/hidraw0";

// The adapter as udev would describe it, children first, with the USB
// product and manufacturer strings given.
inline std::string adapterTree(const std::string& product, const std::string& manufacturer) {
    return "P: /devices/usb1/1-1/1-1:1.0/0003:0471:13AA.0001/hidraw/hidraw0\n"
           "N: hidraw0\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw0\nA: dev=241:0\n\n"
           "P: /devices/usb1/1-1/1-1:1.0/0003:0471:13AA.0001\n"
           "E: SUBSYSTEM=hid\nE: HID_ID=0003:00000471:000013AA\nE: HID_NAME=" +
           manufacturer + " " + product +
           "\n\n"
           "P: /devices/usb1/1-1/1-1:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=00\n\n"
           "P: /devices/usb1/1-1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=0471\nA: idProduct=13aa\n"
           "A: product=" +
           product + "\nA: manufacturer=" + manufacturer + "\n";
}

class AdapterBed {
public:
    // What the node answers when hidapi asks for its report descriptor size.
    static constexpr int kReportDescriptorSize = 34;

    // Throws std::runtime_error when umockdev cannot build the bed.
    explicit AdapterBed(const std::string& tree, VirtualServoState state = {})
        : servo_(std::move(state)) {
        testbed_ = umockdev_testbed_new();
        if (!umockdev_testbed_add_from_string(testbed_, tree.c_str(), nullptr)) {
            g_object_unref(testbed_);
            throw std::runtime_error("umockdev does not take the adapter's description");
        }
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        ioctls_ = umockdev_ioctl_base_new();
        g_signal_connect(ioctls_, "handle-ioctl", G_CALLBACK(answerIoctl), &opens_);
        const bool attached = umockdev_testbed_attach_ioctl(testbed_, kAdapterNode, ioctls_, nullptr);
        g_main_context_pop_thread_default(context_);
        deviceEnd_ = umockdev_testbed_get_dev_fd(testbed_, kAdapterNode);
        if (!attached || deviceEnd_ < 0) {
            release();
            throw std::runtime_error("umockdev gives no node for the adapter");
        }
        ioctlThread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            while (!stop_) g_main_context_iteration(context_, TRUE);
            g_main_context_pop_thread_default(context_);
        });
        serverThread_ = std::thread([this] { serve(); });
    }

    ~AdapterBed() {
        stop_ = true;
        g_main_context_wakeup(context_);
        serverThread_.join();
        ioctlThread_.join();
        umockdev_testbed_detach_ioctl(testbed_, kAdapterNode, nullptr);
        release();
    }

    AdapterBed(const AdapterBed&) = delete;
    AdapterBed& operator=(const AdapterBed&) = delete;

    UMockdevTestbed* testbed() { return testbed_; }
    // The adapter's side of the node, for writing what the servo did not say.
    int deviceEnd() const { return deviceEnd_; }
    // How often a program opened the node (hidapi asks its descriptor size then).
    int opens() const { return opens_; }

    VirtualServoState servoState() {
        std::lock_guard lock(mutex_);
        return servo_.state();
    }
    void setServoPresent(bool present) {
        std::lock_guard lock(mutex_);
        servo_.setServoPresent(present);
    }
    // Told of every command the node received and of the reply bytes that
    // went out for it (none when the servo kept silent), on the bed's thread.
    using ExchangeHook = std::function<void(const Report& command, const std::uint8_t* reply, std::size_t length)>;
    void setOnExchange(ExchangeHook hook) {
        std::lock_guard lock(mutex_);
        onExchange_ = std::move(hook);
    }
    // The reply to the exchange `fromNow` commands ahead goes out with its
    // first `length` bytes only.
    void cutReply(std::size_t fromNow, std::size_t length) {
        std::lock_guard lock(mutex_);
        cutExchange_ = adapter_.exchanges() + fromNow;
        cutLength_ = length;
    }

    // The reply to the exchange `fromNow` commands ahead goes out `delay`
    // after its command came: past the host's time limit, it finds no read
    // waiting for it.
    void delayReply(std::size_t fromNow, std::chrono::milliseconds delay) {
        std::lock_guard lock(mutex_);
        lateExchange_ = adapter_.exchanges() + fromNow;
        lateBy_ = delay;
    }
    // How many delayed replies have gone out so far.
    int lateRepliesSent() const { return lateSent_; }
    // At the exchange `fromNow` commands ahead the adapter goes away: no
    // reply, and udev announces the node's removal.
    void unplugAt(std::size_t fromNow) {
        std::lock_guard lock(mutex_);
        unplugExchange_ = adapter_.exchanges() + fromNow;
    }

private:
    // hidapi asks the node for its report descriptor size when it opens it;
    // the fake node answers that ioctl here (its data path is the PTY).
    static gboolean answerIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer opens) {
        if (umockdev_ioctl_client_get_request(client) == HIDIOCGRDESCSIZE) {
            int size = kReportDescriptorSize;
            umockdev_ioctl_data_update(umockdev_ioctl_client_get_arg(client), 0, reinterpret_cast<guint8*>(&size),
                                       sizeof size);
            static_cast<std::atomic<int>*>(opens)->fetch_add(1);
            umockdev_ioctl_client_complete(client, 0, 0);
        } else {
            umockdev_ioctl_client_complete(client, -1, ENOTTY);
        }
        return TRUE;
    }

    // One 64-byte command in, the virtual servo's reply out.
    void serve() {
        Report command{};
        std::size_t have = 0;
        while (!stop_) {
            pollfd p{deviceEnd_, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) continue;
            const ssize_t n = ::read(deviceEnd_, command.data() + have, command.size() - have);
            if (n <= 0) continue;
            have += static_cast<std::size_t>(n);
            if (have < command.size()) continue;
            have = 0;
            std::lock_guard lock(mutex_);
            Report reply;
            std::size_t length = 0;
            if (adapter_.writeReport(command) && adapter_.readReport(reply, std::chrono::milliseconds(0))) {
                const std::size_t exchange = adapter_.exchanges() - 1;
                length = exchange == cutExchange_ ? cutLength_ : reply.size();
                if (exchange == unplugExchange_) {
                    length = 0;
                    umockdev_testbed_uevent(testbed_, kAdapterSysfs, "remove");
                } else {
                    if (exchange == lateExchange_) std::this_thread::sleep_for(lateBy_);
                    [[maybe_unused]] auto written = ::write(deviceEnd_, reply.data(), length);
                    if (exchange == lateExchange_) ++lateSent_;
                }
            }
            if (onExchange_) onExchange_(command, reply.data(), length);
        }
    }

    void release() {
        if (ioctls_) g_object_unref(ioctls_);
        g_object_unref(testbed_);
        g_main_context_unref(context_);
    }

    UMockdevTestbed* testbed_ = nullptr;
    GMainContext* context_ = nullptr;
    UMockdevIoctlBase* ioctls_ = nullptr;
    std::atomic<int> opens_{0};
    std::atomic<bool> stop_{false};
    std::thread ioctlThread_, serverThread_;
    int deviceEnd_ = -1;

    std::mutex mutex_;
    ManualClock clock_;
    VirtualServo servo_;
    VirtualAdapter adapter_{servo_, clock_};
    ExchangeHook onExchange_;
    std::size_t cutExchange_ = SIZE_MAX;
    std::size_t cutLength_ = 0;
    std::size_t lateExchange_ = SIZE_MAX;
    std::chrono::milliseconds lateBy_{0};
    std::atomic<int> lateSent_{0};
    std::size_t unplugExchange_ = SIZE_MAX;
};

}  // namespace servoprog::testing_support
