#include "state_file.h"

#include "base/hex_text.h"
#include "base/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// Holds a flock() until it goes; closing the descriptor releases it.
class LockHolder {
public:
    explicit LockHolder(int fd) : fd_(fd) {}
    ~LockHolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    int fd_;
};

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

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
        if (auto* stores = member(*servo, "stores_byte", "servo", fileName)) {
            const auto* offset = member(*stores, "offset", "servo.stores_byte", fileName);
            const auto* as = member(*stores, "as", "servo.stores_byte", fileName);
            if (!offset || !offset->is_number_unsigned() || offset->get<unsigned>() >= kImageSize || !as ||
                !as->is_number_unsigned() || as->get<unsigned>() > 0xFF)
                throw StateFileError(fileName +
                                     ": \"servo.stores_byte\" must hold \"offset\" (0 to 94) and \"as\" (0 to 255)");
            state.storesByte = VirtualServoState::StoredByte{offset->get<unsigned>(),
                                                             static_cast<std::uint8_t>(as->get<unsigned>())};
        }
    }
    return state;
}

void stateToJson(const VirtualServoState& state, nlohmann::json& document) {
    if (!document.is_object()) document = nlohmann::json::object();
    document["adapter"]["product"] = state.productName;
    document["servo"]["present"] = state.servoPresent;
    document["servo"]["identity"] = bytesToHex(state.identity);
    document["servo"]["memory"] = bytesToHex(state.memory);
    if (state.storesByte)
        document["servo"]["stores_byte"] = {{"offset", state.storesByte->offset}, {"as", state.storesByte->value}};
    else
        document["servo"].erase("stores_byte");
}

nlohmann::json readStateFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw StateFileError("Cannot open file " + fileName);
    std::stringstream text;
    text << in.rdbuf();
    // No state is nested this deep, and a document nested without end would
    // end the program: copying or comparing one takes a stack frame a level.
    constexpr int kMaxDepth = 256;
    bool tooDeep = false;
    nlohmann::json document;
    try {
        const auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            tooDeep = tooDeep || depth > kMaxDepth;
            return !tooDeep;
        };
        document = nlohmann::json::parse(text.str(), limitDepth);
    } catch (const nlohmann::json::exception& e) {  // a number out of range is not a parse_error
        throw StateFileError(fileName + ": not a valid state file (" + e.what() + ")");
    }
    if (tooDeep)
        throw StateFileError(fileName + ": not a valid state file (nested deeper than " + std::to_string(kMaxDepth) +
                             " levels)");
    return document;
}

void writeStateFile(const std::string& fileName, const nlohmann::json& document) {
    try {
        writeFileSafely(fileName, document.dump(2) + "\n");
    } catch (const FileError& e) {
        throw StateFileError(e.what());
    }
}

bool StateFile::Identity::operator==(const Identity& other) const {
    if (exists != other.exists) return false;
    return !exists || (device == other.device && inode == other.inode && size == other.size &&
                       sameTime(modified, other.modified) && sameTime(changed, other.changed));
}

StateFile::Identity StateFile::identify() const {
    struct stat status;
    if (::stat(name_.c_str(), &status) != 0) return {};
    return {true, S_ISREG(status.st_mode), status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

int StateFile::lock() const {
    // Beside the file a link leads to, so every name of one file shares one lock.
    std::error_code error;
    std::filesystem::path target = std::filesystem::weakly_canonical(name_, error);
    if (error) target = name_;
    const std::string lockName = target.string() + ".lock";
    // Read-only is enough for flock(), and works for a lock file made by
    // another user; a link planted under the lock's name is not followed.
    const int fd = ::open(lockName.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    int failure = fd < 0 ? errno : 0;
    while (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        failure = errno;
        ::close(fd);
        break;
    }
    if (failure == 0) return fd;
    throw StateFileError("Cannot lock file " + lockName + ": " + std::strerror(failure));
}

std::optional<nlohmann::json> StateFile::read() {
    // No lock: the file is only ever replaced whole. Identified first, so a
    // newer file read under an older identity is merely read again later.
    const Identity now = identify();
    // A FIFO or a device would block the read or never end it.
    if (now.exists && !now.regular) throw StateFileError(name_ + ": not a regular file");
    std::optional<nlohmann::json> document;
    if (now.exists) document = readStateFile(name_);
    seen_ = now;
    return document;
}

nlohmann::json StateFile::readOrCreate(const nlohmann::json& initial) {
    if (auto document = read()) return *document;
    const LockHolder lock(this->lock());
    Identity now = identify();
    if (now.exists) {  // made by another process meanwhile
        nlohmann::json document = readStateFile(name_);
        seen_ = now;
        return document;
    }
    writeStateFile(name_, initial);
    seen_ = identify();
    return initial;
}

nlohmann::json StateFile::update(const std::function<void(nlohmann::json&)>& change) {
    // Tried on the file as it is first: a change that turns out to leave it
    // as it is needs no lock, so it creates nothing, not even the lock file.
    if (const std::optional<nlohmann::json> current = read()) {
        nlohmann::json after = *current;
        change(after);
        if (after == *current) return after;
    }
    const LockHolder lock(this->lock());
    Identity now = identify();
    const nlohmann::json before = now.exists ? readStateFile(name_) : nlohmann::json::object();
    nlohmann::json after = before;
    change(after);
    if (!now.exists || after != before) {
        writeStateFile(name_, after);
        now = identify();
    }
    seen_ = now;
    return after;
}

void StateFile::requireWritable() const {
    struct stat status;
    if (::stat(name_.c_str(), &status) != 0) return;  // a new file: creating it will tell
    if ((status.st_mode & 0222) == 0 || ::access(name_.c_str(), W_OK) != 0)
        throw StateFileError("Cannot write file " + name_ + ": it is read-only");
}

}  // namespace servoprog
