/*
 * Keeps servo backups as .svo files whose names alone carry the UTC time, a sequence number,
 * family, firmware and servo name, so listing reads no file contents. save writes under a fresh
 * name, then prunes the folder to keep_ files; list parses names back with readFileName, which
 * accepts exactly what fileName makes, and sorts them newest first. newestOf and image load
 * contents on demand.
 */
#include "backup_store.h"

#include "files/svo_file.h"
#include "link/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace servoprog {
namespace {

namespace fs = std::filesystem;
using std::chrono::sys_seconds;

constexpr std::string_view kExtension = ".svo";
constexpr std::size_t kTimeLength = 16;  // 20250114T153012Z
// Saves that find their name taken by another program before they give up.
constexpr int kNameAttempts = 100;

// The underscore is not kept: it separates the fields of a file name, so a part holding one would
// not split back.
bool keptInName(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' ||
           c == '-';
}

// Sequence 1 adds nothing and sequence 3 adds "-3", so the first backup of a second has the plain
// time.
std::string timeText(sys_seconds time, int sequence) {
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(time - day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    std::string result = text;
    // A char, not "-": GCC 12 takes a literal put before a temporary string
    // for an overlapping copy and warns (-Wrestrict).
    if (sequence > 1) result += '-' + std::to_string(sequence);
    return result;
}

std::string fileName(const BackupEntry& entry) {
    return timeText(entry.time, entry.sequence) + "_" + entry.family + "_" + entry.firmware + "_" + entry.servoName +
           std::string(kExtension);
}

template <class Number>
bool readNumber(std::string_view text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed by from_chars; an empty field, trailing characters or an
    // out-of-range value fail.
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool readTime(std::string_view text, BackupEntry& entry) {
    if (text.size() < kTimeLength || text[8] != 'T' || text[15] != 'Z') return false;
    int year = 0;
    unsigned month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
    if (!readNumber(text.substr(0, 4), year) || !readNumber(text.substr(4, 2), month) ||
        !readNumber(text.substr(6, 2), day) || !readNumber(text.substr(9, 2), hours) ||
        !readNumber(text.substr(11, 2), minutes) || !readNumber(text.substr(13, 2), seconds))
        return false;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // date.ok() rejects a month of 13 or a 30th of February; the clock fields are checked
    // separately.
    if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59) return false;
    entry.time = std::chrono::sys_days(date) + std::chrono::hours(hours) + std::chrono::minutes(minutes) +
                 std::chrono::seconds(seconds);
    entry.sequence = 1;
    const std::string_view rest = text.substr(kTimeLength);
    if (rest.empty()) return true;
    // A suffix must be '-' and a number of at least 2 without a leading zero, so "-01" and "-1"
    // are rejected, just as timeText never makes them.
    return rest.size() > 1 && rest[0] == '-' && rest[1] != '0' && readNumber(rest.substr(1), entry.sequence) &&
           entry.sequence >= 2;
}

// Exactly the names fileName() makes, and nothing else.
std::optional<BackupEntry> readFileName(const fs::path& file) {
    const std::string name = file.filename().string();
    if (name.size() <= kExtension.size() || !name.ends_with(kExtension)) return std::nullopt;
    std::string_view rest = std::string_view(name).substr(0, name.size() - kExtension.size());
    std::string_view fields[3];
    // Takes the first three underscore-separated fields; whatever follows the third underscore is
    // the servo name.
    for (std::string_view& field : fields) {
        const auto underscore = rest.find('_');
        if (underscore == std::string_view::npos) return std::nullopt;
        field = rest.substr(0, underscore);
        rest.remove_prefix(underscore + 1);
    }
    BackupEntry entry;
    if (!readTime(fields[0], entry)) return std::nullopt;
    entry.family = fields[1];
    entry.firmware = fields[2];
    entry.servoName = rest;
    entry.file = file;
    // Rejects parts that safeNamePart would alter, such as a leading '.' or one longer than
    // kMaxNamePart.
    for (const std::string* part : {&entry.family, &entry.firmware, &entry.servoName})
        if (safeNamePart(*part) != *part) return std::nullopt;
    // The round trip drops any name that parses but is not spelt as fileName would spell it.
    if (fileName(entry) != name) return std::nullopt;
    return entry;
}

bool newerFirst(const BackupEntry& a, const BackupEntry& b) {
    if (a.time != b.time) return a.time > b.time;
    if (a.sequence != b.sequence) return a.sequence > b.sequence;
    // The file name breaks remaining ties so the order is the same on every listing.
    return a.file.filename() > b.file.filename();
}

[[noreturn]] void fail(const std::string& message) { throw BackupError("Backup failed: " + message); }

// Makes the folder and every missing folder above it, each 0700.
void makeFolder(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    // Walks upward collecting folders that do not exist; the check against parent_path stops at
    // the root, whose parent is itself.
    for (fs::path at = folder; !at.empty() && !fs::exists(at, ec); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    // Creates them from the top down; EEXIST is tolerated, so a folder made meanwhile by another
    // process is no error.
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        if (::mkdir(at->c_str(), 0700) == 0) {
            ::chmod(at->c_str(), 0700);  // whatever the umask took away
        } else if (errno != EEXIST) {
            fail("cannot create folder " + at->string() + ": " + std::strerror(errno));
        }
    }
    if (!fs::is_directory(folder, ec)) fail(folder.string() + " is not a folder");
}

std::optional<fs::path> homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    // Started without HOME (a service, a bare environment): ask the system.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return fs::path(found->pw_dir);
    return std::nullopt;
}

}  // namespace

std::string safeNamePart(std::string_view text) {
    // Truncates to kMaxNamePart before replacing, so "my servo_2" becomes "my-servo-2"; a leading
    // '.' is replaced too, which keeps "." and ".." out of names. An empty input stays empty.
    std::string safe(text.substr(0, kMaxNamePart));
    for (char& c : safe)
        if (!keptInName(c)) c = '-';
    if (!safe.empty() && safe.front() == '.') safe.front() = '-';
    return safe;
}

fs::path BackupStore::defaultFolder() {
    // XDG: a relative path in the variable is invalid and ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && fs::path(data).is_absolute())
        return fs::path(data) / "servoprog" / "backups";
    if (const auto home = homeFolder()) return *home / ".local" / "share" / "servoprog" / "backups";
    throw BackupError("Cannot find a folder for backups: neither XDG_DATA_HOME nor HOME is set");
}

BackupStore::BackupStore() : BackupStore(defaultFolder()) {}

BackupStore::BackupStore(fs::path folder, std::size_t keep) : folder_(std::move(folder)), keep_(keep) {
    if (keep_ == 0) throw std::invalid_argument("a backup store keeps at least one backup");
}

BackupEntry BackupStore::save(const ParameterImage& image, std::string_view servoName, std::string_view family,
                              std::string_view firmware, std::chrono::system_clock::time_point time) {
    makeFolder(folder_);
    BackupEntry entry;
    // Floored to whole seconds, the precision the file name holds, so the sequence search below
    // compares it with parsed entries exactly.
    entry.time = std::chrono::floor<std::chrono::seconds>(time);
    entry.servoName = safeNamePart(servoName);
    entry.family = safeNamePart(family);
    entry.firmware = safeNamePart(firmware);

    std::vector<BackupEntry> existing;
    try {
        existing = list();
    } catch (const BackupError& e) {
        fail(e.what());
    }
    entry.sequence = 1;
    for (const BackupEntry& other : existing)
        if (other.time == entry.time) entry.sequence = std::max(entry.sequence, other.sequence + 1);

    // Each taken name moves on to the next sequence, up to kNameAttempts tries.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++entry.sequence) {
        entry.file = folder_ / fileName(entry);
        try {
            SvoWriter writer(entry.file);
            if (!writer.commitNew(image)) continue;  // another program took the name just now
        } catch (const FileError& e) {
            fail(e.what());
        }
        // Pruning only tidies: the backup is safe whatever it meets.
        try {
            // The new backup counts as the first kept; with keep_ at 3 it and the two newest
            // others survive, and every older file in the folder goes, whatever its family or
            // servo.
            std::size_t kept = 1;
            for (const BackupEntry& old : list()) {
                if (old.file == entry.file) continue;
                std::error_code ignored;
                if (kept < keep_)
                    ++kept;
                else
                    fs::remove(old.file, ignored);
            }
        } catch (const BackupError&) {
        }
        return entry;
    }
    fail("no free name for a backup in " + folder_.string());
}

std::vector<BackupEntry> BackupStore::list() const {
    std::vector<BackupEntry> entries;
    std::error_code ec;
    // A folder not yet made lists as empty rather than failing.
    if (!fs::exists(folder_, ec)) return entries;
    try {
        for (const fs::directory_entry& item : fs::directory_iterator(folder_)) {
            // is_regular_file follows links, so the symlink test is needed to skip links to files.
            if (!item.is_regular_file(ec) || item.is_symlink(ec)) continue;
            if (auto entry = readFileName(item.path())) entries.push_back(std::move(*entry));
        }
    } catch (const fs::filesystem_error& e) {
        throw BackupError("Cannot list the backups in " + folder_.string() + ": " + e.code().message());
    }
    std::sort(entries.begin(), entries.end(), newerFirst);
    return entries;
}

std::optional<BackupEntry> BackupStore::newestOf(std::string_view family, const ParameterImage& current) const {
    // Scans newest first and returns the first backup of the family that sameServo matches to
    // current; unreadable files are passed over.
    for (const BackupEntry& entry : list()) {
        if (entry.family != family) continue;
        try {
            if (sameServo(image(entry), current)) return entry;
        } catch (const BackupError&) {
        }
    }
    return std::nullopt;
}

std::optional<BackupEntry> BackupStore::entryOf(const fs::path& file) { return readFileName(file); }

ParameterImage BackupStore::image(const BackupEntry& entry) {
    try {
        return loadSvo(entry.file);
    } catch (const FileError& e) {
        throw BackupError(e.what());
    }
}

KeptBackup BackupStore::keep(const ParameterImage& image, const ServoInfo& servo) {
    // A servo without a name gives an empty last field, a name ending in "_.svo", which
    // readFileName still accepts.
    const BackupEntry entry = save(image, servo.name.value_or(""), familyName(servo.family), servo.firmware,
                                   std::chrono::system_clock::now());
    return {entry.file.string()};
}

}  // namespace servoprog
