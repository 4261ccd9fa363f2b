// Opening a file the user named for reading, when only a regular file makes
// sense: a FIFO would block the open or the read for ever, a device or a
// socket would feed endless or unrelated bytes. The open itself never waits,
// so a FIFO with no writer is refused at once like any other such file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace servoprog {

class RegularFile {
public:
    enum class Status {
        Open,
        CannotOpen,  // missing, unreadable, or a folder
        NotRegular,  // a FIFO, device or socket
    };

    explicit RegularFile(const std::filesystem::path& file);
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    Status status() const { return status_; }
    bool isOpen() const { return status_ == Status::Open; }
    // Size when opened; 0 unless open.
    std::uint64_t size() const { return size_; }
    // Up to `n` bytes at the current position, fewer only at the end; -1 on a
    // read error.
    long long read(void* out, std::size_t n);
    // Everything from the current position, or false on a read error.
    bool readRest(std::string& out);

private:
    int fd_ = -1;
    Status status_ = Status::CannotOpen;
    std::uint64_t size_ = 0;
};

// "<file> is not a regular file", the one wording for every refusal.
std::string notRegularMessage(const std::filesystem::path& file);

}  // namespace servoprog
