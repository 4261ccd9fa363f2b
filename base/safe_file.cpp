#include "safe_file.h"

#include "file_calls.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace servoprog {
namespace {

// Temporary files that exist right now, for the signal handler: it may only
// read these slots and unlink what they name.
constexpr int kSlots = 64;
std::array<std::atomic<const char*>, kSlots> liveTemporaries{};
constexpr std::array kCleanupSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kCleanupSignals.size()> previousActions{};

std::atomic<int (*)(int)> syncFile{nullptr};
std::atomic<int (*)(char*, int)> createFile{nullptr};
mode_t newMode = 0644;

extern "C" void removeTemporariesThenGoOn(int signal) {
    for (auto& slot : liveTemporaries)
        if (const char* path = slot.load()) ::unlink(path);
    for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
        if (kCleanupSignals[i] != signal) continue;
        if (previousActions[i].sa_handler != SIG_DFL) {
            previousActions[i].sa_handler(signal);
            return;
        }
    }
    // Blocked while this handler runs: it ends the process on return.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        newMode = newFileMode();
        for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
            struct sigaction current {};
            if (::sigaction(kCleanupSignals[i], nullptr, &current) != 0) continue;
            // An ignored signal stays ignored; a handler that wants the
            // signal's details is left alone rather than called without them.
            if (current.sa_handler == SIG_IGN || (current.sa_flags & SA_SIGINFO) != 0) continue;
            previousActions[i] = current;
            struct sigaction ours {};
            ours.sa_handler = removeTemporariesThenGoOn;
            sigemptyset(&ours.sa_mask);
            ours.sa_flags = SA_RESTART;
            ::sigaction(kCleanupSignals[i], &ours, nullptr);
        }
    });
}

int takeSlot(const char* path) {
    for (int i = 0; i < kSlots; ++i) {
        const char* expected = nullptr;
        if (liveTemporaries[i].compare_exchange_strong(expected, path)) return i;
    }
    return -1;  // more live writers than slots: still safe, only not on a signal
}

// Link by link, so a link whose file does not exist yet leads to where that
// file is to be made (resolving the whole path would stop at the link and
// replace it). A chain longer than the system's own limit ends where it is.
std::filesystem::path followLink(const std::filesystem::path& target) {
    constexpr int kMaxLinks = 40;
    std::error_code ec;
    std::filesystem::path at = target;
    for (int hop = 0; hop < kMaxLinks && std::filesystem::is_symlink(at, ec); ++hop) {
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) break;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
}

}  // namespace

SafeFile::SafeFile(std::filesystem::path target) : target_(std::move(target)), destination_(followLink(target_)) {
    installOnce();
    std::error_code ec;
    const auto folder = destination_.parent_path();
    // Built by appending: GCC 12 warns (falsely) about "." + string.
    std::string hidden = ".";
    hidden += destination_.filename().string();
    hidden += ".XXXXXX";
    temporary_ = ((folder.empty() ? std::filesystem::path(".") : folder) / hidden).string();
    // Only a regular file is ever replaced: renamed over a device, a FIFO or
    // a socket (/dev/null, say, for root), a plain file would take the place
    // of the node the system relies on.
    const auto existing = std::filesystem::status(destination_, ec);
    const bool replaceable = !std::filesystem::exists(existing) || std::filesystem::is_regular_file(existing);
    if (replaceable && !destination_.filename().empty()) {
        // A signal is held back until the file has its slot: one arriving
        // as the file is made (delivered right as that call returns) would
        // otherwise find no name to remove and leave the file behind.
        sigset_t cleanup, previous;
        sigemptyset(&cleanup);
        for (int signal : kCleanupSignals) sigaddset(&cleanup, signal);
        ::pthread_sigmask(SIG_BLOCK, &cleanup, &previous);
        int (*create)(char*, int) = createFile.load();
        fd_ = create ? create(temporary_.data(), O_CLOEXEC) : createTemporaryFile(temporary_.data(), O_CLOEXEC);
        if (fd_ >= 0) slot_ = takeSlot(temporary_.c_str());
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    if (fd_ < 0) throw FileError("Cannot create file " + target_.string(), target_.string());
}

SafeFile::~SafeFile() { discard(); }

void SafeFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    forget();
}

void SafeFile::forget() {
    if (slot_ >= 0) liveTemporaries[slot_].store(nullptr);
    slot_ = -1;
    temporary_.clear();
}

void SafeFile::fail(int error) {
    discard();
    throw FileError("Cannot write file " + target_.string() + ": " + std::strerror(error), target_.string());
}

void SafeFile::write(std::span<const std::uint8_t> bytes) {
    if (temporary_.empty()) throw FileError("Cannot write file " + target_.string() + ": already written", target_.string());
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else if (n == 0)
            fail(ENOSPC);
        else if (errno != EINTR)
            fail(errno);
    }
}

void SafeFile::write(std::string_view text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void SafeFile::seal() {
    if (temporary_.empty()) throw FileError("Cannot write file " + target_.string() + ": already written", target_.string());
    struct stat existing {};
    const bool replaces = ::stat(destination_.c_str(), &existing) == 0;
    // The file stays its owner's: one replaced by root (servoctl run with
    // sudo) would otherwise become root's, and its owner could no longer
    // write it. Anyone else may not give a file away; it is theirs then, as
    // before. Owner first: a change of owner clears the set-id bits.
    if (replaces && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
        // Not ours to give: the new file stays this process's.
    }
    const mode_t mode = replaces ? (existing.st_mode & 07777) : newMode;
    if (::fchmod(fd_, mode) != 0) fail(errno);
    int (*sync)(int) = syncFile.load();
    if ((sync ? sync(fd_) : ::fsync(fd_)) != 0) fail(errno);
    if (::close(std::exchange(fd_, -1)) != 0) fail(errno);
}

void SafeFile::syncFolder() const {
    // The new file is in place either way; this only makes the rename last.
    const auto folder = destination_.parent_path();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void SafeFile::commit() {
    seal();
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) fail(errno);
    forget();
    syncFolder();
}

bool SafeFile::commitNew() {
    seal();
    // A link under the target's name already takes it.
    if (destination_ != target_) {
        discard();
        return false;
    }
    if (renameNoReplace(temporary_.c_str(), destination_.c_str()) != 0) {
        if (errno != EEXIST) fail(errno);
        discard();
        return false;
    }
    forget();
    syncFolder();
    return true;
}

void writeFileSafely(const std::filesystem::path& target, std::string_view bytes) {
    SafeFile file(target);
    file.write(bytes);
    file.commit();
}

void setFileSyncForTesting(int (*sync)(int fd)) { syncFile.store(sync); }

void setFileCreateForTesting(int (*create)(char* pattern, int flags)) { createFile.store(create); }

}  // namespace servoprog
