// The container operations of TXAes on files and in memory.
#include "Xaes.h"

#include "aes_core.h"
#include "container.h"

#include <sys/stat.h>

#include <cstdint>
#include <limits>

namespace cipher {
namespace {

class FileInput final : public container::Input {
public:
    explicit FileInput(std::FILE* file) : file_(file) {}
    std::size_t read(std::uint8_t* out, std::size_t n) override { return std::fread(out, 1, n, file_); }
    std::int64_t size() override { return TXAes::GetFileSize(file_); }

private:
    std::FILE* file_;
};

class FileOutput final : public container::Output {
public:
    explicit FileOutput(std::FILE* file) : file_(file) {}
    bool write(const std::uint8_t* data, std::size_t n) override { return std::fwrite(data, 1, n, file_) == n; }

private:
    std::FILE* file_;
};

// Opening the destination empties it: were it the source, the source would
// be lost before it is read.
bool sameFile(const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::error_code ignored;
    return std::filesystem::equivalent(source, destination, ignored);
}

// Here a directory opens for reading and only its reads fail; it would pass
// for a container made with another key and leave an empty destination, where
// a source that cannot be read as a file makes none.
bool isDirectory(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

// Closing flushes the last buffered bytes; a failure there is a failed write.
bool closeWritten(std::FILE* file) { return std::fclose(file) == 0; }

}  // namespace

std::int64_t TXAes::GetFileSize(std::FILE* stream) {
    const off_t position = ftello(stream);
    if (position < 0 || fseeko(stream, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(stream);
    if (fseeko(stream, position, SEEK_SET) != 0) return -1;
    return size;
}

bool TXAes::AESEncFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                       const std::uint8_t* key) const {
    // "r+b": the source must be an existing file that can also be written.
    std::FILE* in = std::fopen(source.c_str(), "r+b");
    if (in == nullptr) return false;
    const std::int64_t length = GetFileSize(in);
    // The header holds the length in 32 signed bits; a longer source would
    // make a container that decrypts to something else.
    if (length < 0 || length > std::numeric_limits<std::int32_t>::max() || sameFile(source, destination)) {
        std::fclose(in);
        return false;
    }
    std::FILE* out = std::fopen(destination.c_str(), "w+b");
    if (out == nullptr) {
        std::fclose(in);
        return false;
    }
    const aes_ctx ctx = core::scheduledContext(key, keyLen_, true);
    FileInput input(in);
    FileOutput output(out);
    bool ok = container::encrypt(ctx, input, length, output);
    std::fclose(in);
    ok = closeWritten(out) && ok;
    return ok;
}

int TXAes::AESDecFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                      const std::uint8_t* key) const {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) return kCannotOpen;
    if (isDirectory(in) || sameFile(source, destination)) {
        std::fclose(in);
        return kCannotOpen;
    }
    std::FILE* out = std::fopen(destination.c_str(), "w+b");
    if (out == nullptr) {
        std::fclose(in);
        return kCannotOpen;
    }
    const aes_ctx ctx = core::scheduledContext(key, keyLen_, false);
    FileInput input(in);
    FileOutput output(out);
    DecryptResult result = container::decrypt(ctx, input, output);
    std::fclose(in);
    if (!closeWritten(out) && result == kDecrypted) result = kWriteFailed;
    return result;
}

DecryptResult TXAes::decryptContainer(std::span<const std::uint8_t> container, const std::uint8_t* key,
                                      std::vector<std::uint8_t>& plaintext) const {
    plaintext.clear();
    const aes_ctx ctx = core::scheduledContext(key, keyLen_, false);
    container::MemoryInput input(container);
    container::VectorOutput output(plaintext);
    return container::decrypt(ctx, input, output);
}

}  // namespace cipher
