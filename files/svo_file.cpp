#include "svo_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace servoprog {

ParameterImage loadSvo(const std::filesystem::path& file) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open()) throw FileError("Cannot open file " + file.string());

    // One byte more than an image tells a long file from a right one.
    std::array<char, kParameterImageSize + 1> buffer{};
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto count = static_cast<std::size_t>(in.gcount());
    if (in.bad()) throw FileError("Cannot read file " + file.string());
    if (count != kParameterImageSize) {
        std::string size = std::to_string(count);
        if (count > kParameterImageSize) {
            const auto length = std::filesystem::file_size(file, ec);
            size = ec ? "more than 95" : std::to_string(length);
        }
        throw FileError("Cannot load " + file.string() + ": it holds " + size +
                        " bytes, a servo configuration file holds exactly 95");
    }
    ParameterImage::Bytes bytes;
    std::memcpy(bytes.data(), buffer.data(), bytes.size());
    return ParameterImage(bytes);
}

namespace {

std::filesystem::path temporaryNameFor(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    auto name = target.parent_path() / ("." + target.filename().string());
    name += "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    return name;
}

}  // namespace

SvoWriter::SvoWriter(std::filesystem::path target) : target_(std::move(target)) {
    // A fresh name in the target's folder, so the final rename stays on one
    // file system and cannot leave a partly copied file.
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        temporary_ = temporaryNameFor(target_);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    std::error_code ec;
    if (fd_ < 0 || std::filesystem::is_directory(target_, ec)) {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(temporary_.c_str());
            fd_ = -1;
        }
        throw FileError("Cannot create file " + target_.string());
    }
    // A replaced file keeps its access rights.
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0) ::fchmod(fd_, existing.st_mode & 07777);
}

SvoWriter::~SvoWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

void SvoWriter::commit(const ParameterImage& image) {
    if (fd_ < 0) throw FileError("Cannot write file " + target_.string() + ": already written");
    const int fd = std::exchange(fd_, -1);

    int error = 0;
    const auto& bytes = image.bytes();
    for (std::size_t written = 0; written < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else if (n == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary_.c_str());
        throw FileError("Cannot write file " + target_.string() + ": " + std::strerror(error));
    }
}

void saveSvo(const std::filesystem::path& file, const ParameterImage& image) {
    SvoWriter writer(file);
    writer.commit(image);
}

}  // namespace servoprog
