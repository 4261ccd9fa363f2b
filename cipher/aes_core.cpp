// Chooses the path behind cipher::core once, at the first operation.
#include "aes_core.h"

#include "aes_backend.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace cipher::core {
namespace {

// The AES instructions, unless the environment has this process run as on a
// CPU without them: the tables are then the one path, chosen as they would be
// there.
const Backend* detectedHardware() {
    static const Backend* const detected = [] {
        const char* forced = std::getenv("SERVOPROG_CIPHER");
        return forced != nullptr && std::string_view(forced) == "table" ? nullptr : hardwareBackend();
    }();
    return detected;
}

const Backend* backendFor(Path path) { return path == Path::Table ? &kTableBackend : detectedHardware(); }

const Backend* initialBackend() {
    const Backend* hardware = detectedHardware();
    return hardware != nullptr ? hardware : &kTableBackend;
}

// Atomic because selectPath may run while another thread encrypts; both
// paths are correct, so a relaxed read of either is enough.
std::atomic<const Backend*>& active() {
    static std::atomic<const Backend*> backend{initialBackend()};
    return backend;
}

const Backend& backend() { return *active().load(std::memory_order_relaxed); }

}  // namespace

Path activePath() { return &backend() == &kTableBackend ? Path::Table : Path::Hardware; }

bool pathAvailable(Path path) { return backendFor(path) != nullptr; }

bool selectPath(Path path) {
    const Backend* chosen = backendFor(path);
    if (chosen == nullptr) return false;
    active().store(chosen, std::memory_order_relaxed);
    return true;
}

void expandEncryptKey(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx) {
    backend().expandEncryptKey(key, keyLen, ctx);
}

void expandDecryptKey(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx) {
    backend().expandDecryptKey(key, keyLen, ctx);
}

void encryptBlock(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out) {
    backend().encryptBlock(ctx, in, out);
}

void decryptBlock(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out) {
    backend().decryptBlock(ctx, in, out);
}

void cbcEncrypt(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t* chain) {
    backend().cbcEncrypt(ctx, in, out, blocks, chain);
}

void cbcDecrypt(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t* chain) {
    backend().cbcDecrypt(ctx, in, out, blocks, chain);
}

}  // namespace cipher::core
