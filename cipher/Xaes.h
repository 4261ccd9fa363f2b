// TXAes: AES (FIPS-197, 16-, 24- and 32-byte keys) over single blocks, CBC
// buffers and the encrypted file container of the firmware packages.
//
// Keys are never kept: every call is given its key and reads exactly
// KeyLen() bytes of it (the two key setups take the length explicitly).
// Input and output of the block and buffer operations may be the same memory.
//
// Container layout (all offsets in bytes):
//   0   16        header block: the header record encrypted as one AES block
//   16  16*ceil(L/16)  body: the L plaintext bytes in CBC mode, zero
//                      initialisation vector, last block filled with zeros
// Header record: offset 0, 4 bytes: L, signed 32-bit little-endian;
//                offset 4, 12 bytes: 0x78 ("x") each.
// The body chain starts from zero, not from the header block. Decryption
// checks only header bytes 4 and 5; bytes after the last block L needs are
// ignored.
#pragma once

#include "aes_ctx.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace cipher {

// What SetKeyLen reports when it refuses a length.
inline constexpr std::string_view kKeyLenCaption = "Error";
inline constexpr std::string_view kKeyLenText = "密钥长度只能为16，24，32";

// Results of AESDecFile (as its int) and decryptContainer.
enum DecryptResult : int {
    kDecrypted = 1,       // the destination holds the L plaintext bytes
    kCannotOpen = 0,      // source not opened or destination not created: no destination made
    kWrongHeader = -1,    // another key or not a container: destination empty
    kWrongSize = -2,      // container size not a multiple of 16 or below L: destination empty
    kTruncated = -3,      // ends before L bytes: destination holds the whole blocks read
    kWriteFailed = -4,    // the destination could not be written: it holds what was written
};

class TXAes {
public:
    // Shows a message to the user: caption, then text (UTF-8).
    using Notifier = std::function<void(std::string_view caption, std::string_view text)>;

    TXAes();

    int KeyLen() const { return keyLen_; }
    // 16, 24 or 32 becomes KeyLen; anything else leaves it and notifies.
    void SetKeyLen(int keyLen);
    // Replaces where SetKeyLen's message goes; the default writes it to
    // standard error. An empty notifier restores the default.
    void setNotifier(Notifier notifier);

    // Key setup: 1 for a length of 16, 24 or 32, else 0 with rounds 0. The
    // direction field is written first, whatever the length.
    static int aes_enc_key(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx);
    static int aes_dec_key(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx);
    // One block; 0 and `out` untouched when ctx holds no schedule of this
    // direction (also when its key setup was refused).
    static int aes_enc_blk(const std::uint8_t* in, std::uint8_t* out, const aes_ctx& ctx);
    static int aes_dec_blk(const std::uint8_t* in, std::uint8_t* out, const aes_ctx& ctx);

    bool AESEncBlk(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* key) const;
    bool AESDecBlk(const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* key) const;

    // CBC over `length` bytes; false and nothing written unless length is a
    // non-zero multiple of 16. `iv` (16 bytes) is read, never written back.
    bool AESEncBuf(const std::uint8_t* in, unsigned length, std::uint8_t* out,
                   const std::uint8_t* key, const std::uint8_t* iv) const;
    bool AESDecBuf(const std::uint8_t* in, unsigned length, std::uint8_t* out,
                   const std::uint8_t* key, const std::uint8_t* iv) const;

    // The source must exist and open for reading and writing; the destination
    // is created or emptied. False when a file cannot be opened, read or
    // written, the source is too long for the header's length field, or both
    // paths name the same file (which is then left alone).
    bool AESEncFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                    const std::uint8_t* key) const;
    // A DecryptResult; both paths naming the same file gives kCannotOpen and
    // leaves it alone, and so does a directory given as the source.
    int AESDecFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                   const std::uint8_t* key) const;
    // The same rules over a container in memory; `plaintext` is replaced by
    // what AESDecFile would leave in its destination.
    DecryptResult decryptContainer(std::span<const std::uint8_t> container, const std::uint8_t* key,
                                   std::vector<std::uint8_t>& plaintext) const;

    // Size of an open stream in bytes; its position is kept. -1 on failure.
    static std::int64_t GetFileSize(std::FILE* stream);

    // Upper-case hexadecimal text of `count` bytes, then a zero byte;
    // `text` holds 2 * count + 1 bytes. Returns `text`.
    static char* HexToStr(const std::uint8_t* bytes, char* text, int count);
    // Reads exactly `textLength` characters as the low-order digits of
    // 2 * count digits (missing leading digits are zero) into `count` bytes.
    // False, with nothing written, when the text is longer than that or holds
    // a character that is not a hexadecimal digit.
    static bool StrToHex(const char* text, int textLength, std::uint8_t* bytes, int count);

private:
    int keyLen_ = 16;
    Notifier notifier_;
};

}  // namespace cipher
