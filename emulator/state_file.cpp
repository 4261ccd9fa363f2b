#include "state_file.h"

#include "base/hex_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace servoprog {
namespace {

template <std::size_t N>
std::array<std::uint8_t, N> fromHex(const nlohmann::json& value, const std::string& key, const std::string& fileName) {
    const auto bytes = value.is_string() ? hexToBytes(value.get<std::string>()) : std::nullopt;
    if (!bytes || bytes->size() != N)
        throw StateFileError(fileName + ": \"" + key + "\" must be a string of " + std::to_string(2 * N) +
                             " hexadecimal digits");
    std::array<std::uint8_t, N> result{};
    std::copy(bytes->begin(), bytes->end(), result.begin());
    return result;
}

const nlohmann::json* member(const nlohmann::json& object, const char* key, const std::string& where,
                             const std::string& fileName) {
    if (!object.is_object()) throw StateFileError(fileName + ": \"" + where + "\" must be an object");
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

VirtualServoState stateFromJson(const nlohmann::json& document, const std::string& fileName) {
    VirtualServoState state;
    if (auto* adapter = member(document, "adapter", "(top level)", fileName)) {
        if (auto* product = member(*adapter, "product", "adapter", fileName)) {
            if (!product->is_string()) throw StateFileError(fileName + ": \"adapter.product\" must be a string");
            state.productName = product->get<std::string>();
        }
    }
    if (auto* servo = member(document, "servo", "(top level)", fileName)) {
        if (auto* present = member(*servo, "present", "servo", fileName)) {
            if (!present->is_boolean()) throw StateFileError(fileName + ": \"servo.present\" must be true or false");
            state.servoPresent = present->get<bool>();
        }
        if (auto* identity = member(*servo, "identity", "servo", fileName))
            state.identity = fromHex<IdentityReply::kSize>(*identity, "servo.identity", fileName);
        if (auto* memory = member(*servo, "memory", "servo", fileName))
            state.memory = fromHex<kImageSize>(*memory, "servo.memory", fileName);
    }
    return state;
}

void stateToJson(const VirtualServoState& state, nlohmann::json& document) {
    if (!document.is_object()) document = nlohmann::json::object();
    document["adapter"]["product"] = state.productName;
    document["servo"]["present"] = state.servoPresent;
    document["servo"]["identity"] = bytesToHex(state.identity);
    document["servo"]["memory"] = bytesToHex(state.memory);
}

nlohmann::json readStateFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw StateFileError("Cannot open file " + fileName);
    std::stringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::exception& e) {  // a number out of range is not a parse_error
        throw StateFileError(fileName + ": not a valid state file (" + e.what() + ")");
    }
}

void writeStateFile(const std::string& fileName, const nlohmann::json& document) {
    // A fresh, exclusively created temporary name: a link planted beside the
    // target under a predictable name cannot redirect the write.
    std::string temporary = fileName + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw StateFileError("Cannot create file " + fileName + ": " + std::strerror(errno));
    const std::string text = document.dump(2) + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw StateFileError("Cannot write file " + fileName + ": " + reason);
    }
}

}  // namespace servoprog
