// Throughput of TXAes and of OpenSSL's EVP on identical inputs. Each pair is
// named <Operation>_Ours / <Operation>_OpenSSL so ratios.sh can divide them.
#include "cipher/Xaes.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kMiB = std::size_t{1} << 20;

Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

const EVP_CIPHER* evpCipher(std::int64_t keyLen, bool cbc) {
    switch (keyLen) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    default: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    }
}

using EvpContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

EvpContext evpContext() { return {EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free}; }

// Key setup and the whole-block transformation, as one call to TXAes does.
void evpCrypt(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, bool encrypt, const Bytes& key, const std::uint8_t* iv,
              const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
    int produced = 0;
    if (EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 ||
        EVP_CipherUpdate(ctx, out, &produced, in, static_cast<int>(n)) != 1)
        throw std::runtime_error("EVP failed");
}

struct Data {
    explicit Data(std::int64_t keyLen)
        : key(randomBytes(static_cast<std::size_t>(keyLen), 1)), iv(16, 0), plain(randomBytes(kMiB, 2)), out(kMiB) {
        xaes.SetKeyLen(static_cast<int>(keyLen));
    }
    cipher::TXAes xaes;
    Bytes key, iv, plain, out;
};

void Block_Ours(benchmark::State& state) {
    Data d(state.range(0));
    cipher::aes_ctx ctx{};
    cipher::TXAes::aes_enc_key(d.key.data(), static_cast<unsigned>(d.key.size()), ctx);
    for (auto _ : state) {
        cipher::TXAes::aes_enc_blk(d.plain.data(), d.out.data(), ctx);
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetBytesProcessed(state.iterations() * 16);
}

void Block_OpenSSL(benchmark::State& state) {
    Data d(state.range(0));
    auto ctx = evpContext();
    EVP_EncryptInit_ex(ctx.get(), evpCipher(state.range(0), false), nullptr, d.key.data(), nullptr);
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptUpdate(ctx.get(), d.out.data(), &n, d.plain.data(), 16);
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetBytesProcessed(state.iterations() * 16);
}

void CbcEncrypt_Ours(benchmark::State& state) {
    Data d(state.range(0));
    for (auto _ : state) {
        d.xaes.AESEncBuf(d.plain.data(), kMiB, d.out.data(), d.key.data(), d.iv.data());
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMiB));
}

void CbcEncrypt_OpenSSL(benchmark::State& state) {
    Data d(state.range(0));
    auto ctx = evpContext();
    for (auto _ : state) {
        evpCrypt(ctx.get(), evpCipher(state.range(0), true), true, d.key, d.iv.data(), d.plain.data(), kMiB, d.out.data());
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMiB));
}

void CbcDecrypt_Ours(benchmark::State& state) {
    Data d(state.range(0));
    for (auto _ : state) {
        d.xaes.AESDecBuf(d.plain.data(), kMiB, d.out.data(), d.key.data(), d.iv.data());
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMiB));
}

void CbcDecrypt_OpenSSL(benchmark::State& state) {
    Data d(state.range(0));
    auto ctx = evpContext();
    for (auto _ : state) {
        evpCrypt(ctx.get(), evpCipher(state.range(0), true), false, d.key, d.iv.data(), d.plain.data(), kMiB, d.out.data());
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMiB));
}

// A 1 MiB package: OpenSSL decrypts the header block by ECB and the body by
// CBC from a zero vector, as the container is laid out.
struct Package {
    explicit Package(std::int64_t keyLen) : d(keyLen) {
        Bytes header(16, 'x');
        for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(kMiB >> (8 * i));
        container.resize(16 + kMiB);
        d.xaes.AESEncBlk(header.data(), container.data(), d.key.data());
        d.xaes.AESEncBuf(d.plain.data(), kMiB, container.data() + 16, d.key.data(), d.iv.data());
    }
    Data d;
    Bytes container;
};

// Each repetition is a fresh call with a single pass, so a fresh output
// buffer would be timed with the page faults of its first touch: both sides
// get one already written, with room for the whole plaintext.
Bytes touchedOutput() { return Bytes(kMiB + 16, 0); }

void ContainerDecrypt_Ours(benchmark::State& state) {
    Package p(state.range(0));
    Bytes plain = touchedOutput();
    for (auto _ : state) {
        if (p.d.xaes.decryptContainer(p.container, p.d.key.data(), plain) != cipher::kDecrypted)
            state.SkipWithError("not decrypted");
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMiB));
}

void ContainerDecrypt_OpenSSL(benchmark::State& state) {
    Package p(state.range(0));
    auto ctx = evpContext();
    Bytes header(16), plain = touchedOutput();
    for (auto _ : state) {
        evpCrypt(ctx.get(), evpCipher(state.range(0), false), false, p.d.key, nullptr, p.container.data(), 16,
                 header.data());
        const std::size_t length = header[0] | (std::size_t{header[1]} << 8) | (std::size_t{header[2]} << 16) |
                                   (std::size_t{header[3]} << 24);
        plain.resize((length + 15) / 16 * 16);
        evpCrypt(ctx.get(), evpCipher(state.range(0), true), false, p.d.key, p.d.iv.data(), p.container.data() + 16,
                 plain.size(), plain.data());
        plain.resize(length);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMiB));
}

// The machine is shared: the fastest of many interleaved repetitions is the
// figure least disturbed by other work, so ratios.sh compares the minima.
// A 1 MiB pass is long enough to time on its own, so each repetition is one.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define KEY_SIZES ArgName("key")->Arg(16)->Arg(24)->Arg(32)->ComputeStatistics("min", fastest)
#define ONE_MIB_PASSES Iterations(1)->Repetitions(100)
BENCHMARK(Block_Ours)->KEY_SIZES->MinTime(0.05)->Repetitions(30);
BENCHMARK(Block_OpenSSL)->KEY_SIZES->MinTime(0.05)->Repetitions(30);
BENCHMARK(CbcEncrypt_Ours)->KEY_SIZES->ONE_MIB_PASSES;
BENCHMARK(CbcEncrypt_OpenSSL)->KEY_SIZES->ONE_MIB_PASSES;
BENCHMARK(CbcDecrypt_Ours)->KEY_SIZES->ONE_MIB_PASSES;
BENCHMARK(CbcDecrypt_OpenSSL)->KEY_SIZES->ONE_MIB_PASSES;
BENCHMARK(ContainerDecrypt_Ours)->KEY_SIZES->ONE_MIB_PASSES;
BENCHMARK(ContainerDecrypt_OpenSSL)->KEY_SIZES->ONE_MIB_PASSES;

}  // namespace
