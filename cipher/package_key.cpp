/*
 * Turns hexadecimal key text into key bytes, judging the length first and the digits second.
 */
#include "package_key.h"

#include "Xaes.h"

#include <string>

namespace cipher {

std::vector<std::uint8_t> parsePackageKey(std::string_view hex) {
    if (hex.size() != 32 && hex.size() != 48 && hex.size() != 64)
        throw PackageKeyError("must be 32, 48 or 64 hexadecimal digits, not " + std::to_string(hex.size()));
    std::vector<std::uint8_t> key(hex.size() / 2);
    // The text fills the key exactly, so StrToHex pads no leading zeros; 48 digits give 24 bytes.
    if (!TXAes::StrToHex(hex.data(), static_cast<int>(hex.size()), key.data(), static_cast<int>(key.size())))
        throw PackageKeyError("is not hexadecimal");
    return key;
}

}  // namespace cipher
