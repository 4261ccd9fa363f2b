// The block transformation behind TXAes, for callers that have already set up
// a valid aes_ctx (rounds 10, 12 or 14 and the matching direction bit).
// Blocks are 16 bytes; input and output may be the same memory.
//
// Two paths run it and give the same bytes: the AES instructions of x86-64
// where this build and CPU have them, else portable round tables. Setting
// the environment variable SERVOPROG_CIPHER to "table" before the first
// operation makes the process take the CPU for one without the AES
// instructions: it keeps to the tables, so both can be measured, and the
// fallback to the tables tested, on one machine.
#pragma once

#include "aes_ctx.h"

#include <cstddef>
#include <cstdint>

namespace cipher::core {

enum class Path { Table, Hardware };

// The path every operation below takes from now on.
Path activePath();
bool pathAvailable(Path path);
// Switches every later operation, in any thread, to `path`; false, with
// nothing changed, when this build or CPU does not have it. For tests and
// benchmarks, which run both paths in one process.
bool selectPath(Path path);

// A fresh record with its block length set and `key` (`keyLen` bytes)
// scheduled for one direction, as each TXAes operation makes its own.
aes_ctx scheduledContext(const std::uint8_t* key, int keyLen, bool encrypting);

void expandEncryptKey(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx);
void expandDecryptKey(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx);

void encryptBlock(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out);
void decryptBlock(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out);

// CBC over `blocks` blocks. `chain` (16 bytes) is the vector on entry and the
// last ciphertext block on return, so consecutive calls continue one chain.
void cbcEncrypt(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t* chain);
void cbcDecrypt(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t* chain);

}  // namespace cipher::core
