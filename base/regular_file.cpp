/*
 * Opens a file for reading without waiting, and keeps it open only when fstat shows a regular
 * file; otherwise it records why and closes it. read loops until it has the bytes asked for or
 * reaches the end. readRest reads in 64 KiB blocks until one comes back short.
 */
#include "regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace servoprog {

RegularFile::RegularFile(const std::filesystem::path& file) {
    // O_NONBLOCK: opening a FIFO that has no writer would otherwise wait.
    fd_ = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A failed open leaves status_ at its default, CannotOpen.
    if (fd_ < 0) return;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
        status_ = Status::CannotOpen;
    } else if (!S_ISREG(info.st_mode)) {
        status_ = Status::NotRegular;
    } else {
        status_ = Status::Open;
        size_ = static_cast<std::uint64_t>(info.st_size);
        return;
    }
    ::close(fd_);
    fd_ = -1;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

long long RegularFile::read(void* out, std::size_t n) {
    if (fd_ < 0) return -1;
    auto* bytes = static_cast<char*>(out);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd_, bytes + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(got);
}

bool RegularFile::readRest(std::string& out) {
    char block[65536];
    for (;;) {
        const long long r = read(block, sizeof block);
        if (r < 0) return false;
        out.append(block, static_cast<std::size_t>(r));
        // A short block means read reached the end; a file of exactly 65536 bytes takes one more
        // read, which is empty.
        if (static_cast<std::size_t>(r) < sizeof block) return true;
    }
}

std::string notRegularMessage(const std::filesystem::path& file) {
    return file.string() + " is not a regular file";
}

}  // namespace servoprog
