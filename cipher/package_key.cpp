#include "package_key.h"

#include "Xaes.h"

namespace cipher {

std::optional<std::vector<std::uint8_t>> ParsePackageKey(std::string_view hex) {
    if (hex.size() != 32 && hex.size() != 48 && hex.size() != 64) return std::nullopt;
    std::vector<std::uint8_t> key(hex.size() / 2);
    if (!TXAes::StrToHex(hex.data(), static_cast<int>(hex.size()), key.data(), static_cast<int>(key.size())))
        return std::nullopt;
    return key;
}

}  // namespace cipher
