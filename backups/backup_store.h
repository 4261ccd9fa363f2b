// Backups of the parameter images read from servos, kept so that a Write can
// be undone: the native programs' BackupPort (link/backup_port.h). Each backup
// is one .svo file (files/svo_file.h: the whole 95-byte image as the servo
// held it, nothing else), so it opens, diffs and restores like any other.
//
// Folder: $XDG_DATA_HOME/servoprog/backups, or ~/.local/share/servoprog/backups
// when XDG_DATA_HOME is unset, empty or not an absolute path. Made on the first
// save, each missing folder with mode 0700: the images are the user's own.
//
// File name: everything a listing shows, so no file is needed beside it:
//   <time>[-<n>]_<family>_<firmware>_<servo name>.svo
//   20250114T153012Z_A_V010A03_DS3218.svo
//   20250114T153012Z-2_A_V010A03_DS3218.svo   the next save in that second
// <time> is UTC in the ISO 8601 basic form, so names sort by time. <n> counts
// the saves within one second from 2 up, whichever servo they come from, so
// no save overwrites another and the newest listed is the last one saved.
// The three text fields go through safeNamePart(), which never yields '_', so
// a name splits back into its fields; the servo name comes last and may be
// empty.
// Files whose names do not read back this way are neither listed nor
// deleted.
#pragma once

#include "link/backup_port.h"
#include "params/parameter_image.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace servoprog {

struct BackupEntry {
    std::chrono::sys_seconds time;  // UTC
    int sequence = 1;               // 1 for the first save in its second
    std::string servoName;          // as made safe for the name
    std::string family;
    std::string firmware;
    std::filesystem::path file;
};

// `text` fit for a part of a file name, whatever bytes a servo sends as its
// name: ASCII letters, digits, '.', '+' and '-' stay, every other byte (a
// control byte, '/', '_', a blank, any byte above 0x7E) becomes '-', and so
// does a leading '.'; at most kMaxNamePart bytes.
inline constexpr std::size_t kMaxNamePart = 32;
std::string safeNamePart(std::string_view text);

class BackupStore : public BackupPort {
public:
    static constexpr std::size_t kKept = 200;

    // The folder named above; throws BackupError when neither variable is
    // set and the user's home folder is unknown.
    static std::filesystem::path defaultFolder();

    BackupStore();  // in defaultFolder()
    // `keep` is how many backups a save leaves; at least 1.
    explicit BackupStore(std::filesystem::path folder, std::size_t keep = kKept);

    const std::filesystem::path& folder() const { return folder_; }

    // Writes `image` as a new backup, whole or not at all (base/safe_file.h),
    // then deletes the oldest backups beyond `keep`; the one just saved is
    // never among them, even when the clock has gone back. A failed deletion
    // is left for the next save. Throws BackupError when the backup cannot be
    // written, so the caller can stop before it changes the servo.
    BackupEntry save(const ParameterImage& image, std::string_view servoName, std::string_view family,
                     std::string_view firmware, std::chrono::system_clock::time_point time);

    // Newest first: by time, then by sequence. An empty list when the folder
    // does not exist; throws BackupError when it cannot be read.
    std::vector<BackupEntry> list() const;

    // The newest backup of the servo that holds `current` (link/safe_write.h:
    // the same name and manufacture date) of `family` (familyName()); none
    // when there is none. Backups that cannot be read are passed over.
    std::optional<BackupEntry> newestOf(std::string_view family, const ParameterImage& current) const;

    // The backup a file is, when its name is one this store makes.
    static std::optional<BackupEntry> entryOf(const std::filesystem::path& file);
    // The image a backup holds; throws BackupError when it cannot be read.
    static ParameterImage image(const BackupEntry& entry);

    // BackupPort: save() at the current time; the location is the file.
    KeptBackup keep(const ParameterImage& image, const ServoInfo& servo) override;

private:
    std::filesystem::path folder_;
    std::size_t keep_;
};

}  // namespace servoprog
