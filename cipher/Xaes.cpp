/*
 * Implements TXAes apart from its file operations: the key-length setting, the notifier, key
 * setup, single blocks and CBC buffers. No schedule is kept between calls; each member operation
 * expands the key it is given, with keyLen_ bytes, into a fresh aes_ctx through scheduledContext
 * and hands that to the core. The static block functions refuse any context that usable rejects,
 * so a refused key setup can never reach the core.
 */
#include "Xaes.h"

#include "aes_core.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace cipher {
namespace {

bool supportedLength(long long keyLen) { return keyLen == 16 || keyLen == 24 || keyLen == 32; }

void notifyOnStandardError(std::string_view caption, std::string_view text) {
    std::cerr << caption << ": " << text << '\n';
}

// Refusals are checked here so the core can assume a usable schedule.
bool usable(const aes_ctx& ctx, std::uint32_t direction) {
    // A refused setup leaves rounds 0, and a schedule of the other direction lacks this
    // direction's bit; either returns 0 here before the core runs.
    return (ctx.blockLength & direction) != 0 && (ctx.rounds == 10 || ctx.rounds == 12 || ctx.rounds == 14);
}

}  // namespace

aes_ctx core::scheduledContext(const std::uint8_t* key, int keyLen, bool encrypting) {
    aes_ctx ctx{};
    ctx.blockLength = kAesBlock;
    if (encrypting)
        TXAes::aes_enc_key(key, static_cast<unsigned>(keyLen), ctx);
    else
        TXAes::aes_dec_key(key, static_cast<unsigned>(keyLen), ctx);
    return ctx;
}

TXAes::TXAes() : notifier_(notifyOnStandardError) {}

void TXAes::SetKeyLen(int keyLen) {
    if (supportedLength(keyLen)) {
        keyLen_ = keyLen;
        return;
    }
    // keyLen_ keeps its old value, so SetKeyLen(20) after the default leaves 16 in force.
    notifier_(kKeyLenCaption, kKeyLenText);
}

void TXAes::setNotifier(Notifier notifier) {
    notifier_ = notifier ? std::move(notifier) : Notifier(notifyOnStandardError);
}

int TXAes::aes_enc_key(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx) {
    ctx.blockLength = kAesBlock | kEncrypting;
    if (!supportedLength(keyLen)) {
        // Rounds 0 is what later makes usable refuse this context in the block functions.
        ctx.rounds = 0;
        return 0;
    }
    core::expandEncryptKey(key, keyLen, ctx);
    return 1;
}

int TXAes::aes_dec_key(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx) {
    ctx.blockLength = kAesBlock | kDecrypting;
    if (!supportedLength(keyLen)) {
        ctx.rounds = 0;
        return 0;
    }
    core::expandDecryptKey(key, keyLen, ctx);
    return 1;
}

int TXAes::aes_enc_blk(const std::uint8_t* in, std::uint8_t* out, const aes_ctx& ctx) {
    if (!usable(ctx, kEncrypting)) return 0;
    core::encryptBlock(ctx, in, out);
    return 1;
}

int TXAes::aes_dec_blk(const std::uint8_t* in, std::uint8_t* out, const aes_ctx& ctx) {
    if (!usable(ctx, kDecrypting)) return 0;
    core::decryptBlock(ctx, in, out);
    return 1;
}

bool TXAes::AESEncBlk(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* key) const {
    // Rebuilt on each call because the key is never stored; keyLen_ is always 16, 24 or 32, since
    // SetKeyLen refuses other lengths.
    const aes_ctx ctx = core::scheduledContext(key, keyLen_, true);
    return aes_enc_blk(in, out, ctx) == 1;
}

bool TXAes::AESDecBlk(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* key) const {
    const aes_ctx ctx = core::scheduledContext(key, keyLen_, false);
    return aes_dec_blk(in, out, ctx) == 1;
}

bool TXAes::AESEncBuf(const std::uint8_t* in, unsigned length, std::uint8_t* out, const std::uint8_t* key,
                      const std::uint8_t* iv) const {
    // For example, 48 bytes run as 3 blocks, while 40 bytes return false with nothing written.
    if (length == 0 || length % kAesBlock != 0) return false;
    const aes_ctx ctx = core::scheduledContext(key, keyLen_, true);
    // The core advances chain as it goes; working on this copy is what leaves the caller's iv
    // unchanged.
    std::uint8_t chain[kAesBlock];
    std::copy(iv, iv + kAesBlock, chain);
    core::cbcEncrypt(ctx, in, out, length / kAesBlock, chain);
    return true;
}

bool TXAes::AESDecBuf(const std::uint8_t* in, unsigned length, std::uint8_t* out, const std::uint8_t* key,
                      const std::uint8_t* iv) const {
    if (length == 0 || length % kAesBlock != 0) return false;
    const aes_ctx ctx = core::scheduledContext(key, keyLen_, false);
    std::uint8_t chain[kAesBlock];
    std::copy(iv, iv + kAesBlock, chain);
    core::cbcDecrypt(ctx, in, out, length / kAesBlock, chain);
    return true;
}

}  // namespace cipher
