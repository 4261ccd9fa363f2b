// The one way every program here replaces a file (.svo files, package
// outputs, Intel HEX exports, the virtual servo's state, backups): readers see
// the old file or the whole new one, never a part, and a failure or an
// interrupted run leaves the old file as it was.
//
// How: a private (0600) temporary file is created beside the target with
// O_EXCL, so a link planted under its name is never followed; the bytes go
// into it, it is flushed to disk, given the target's access rights and, where
// this process may, its owner and group (a new file gets 0666 less the umask,
// as any other new file would) and renamed over
// the target, and the folder is flushed so the rename survives a power cut.
// A target that is a symbolic link is followed: the file it names is
// replaced and the link stays. A SafeFile destroyed before commit() removes
// its temporary file; so does SIGINT, SIGTERM or SIGHUP arriving while one
// exists (the signal then goes on to its earlier handler or ends the
// process as it would have).
#pragma once

#include "error.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace servoprog {


class SafeFile {
public:
    // Creates the temporary file; throws FileError "Cannot create file
    // <target>" when it cannot be made or the target is a folder or any
    // other file that is not a regular one (a device, a FIFO, a socket).
    explicit SafeFile(std::filesystem::path target);
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;
    ~SafeFile();

    // Appends to the temporary file. Throws FileError on a failed write
    // (a full disk, for one); the target is untouched then.
    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view text);
    // Flushes, renames over the target; throws FileError. After a throw
    // the temporary file is gone and the target as it was.
    void commit();
    // As commit(), but never replaces anything: when something stands under
    // the target's name by then (a file, a folder, a link), the temporary
    // file is removed, nothing else changes, and it returns false. The check
    // and the rename are one step, so two writers cannot both win a name.
    bool commitNew();

private:
    [[noreturn]] void fail(int error);
    // Gives the temporary file its rights, flushes and closes it.
    void seal();
    // Flushes the folder, so a rename into it survives a power cut.
    void syncFolder() const;
    // Closes and removes the temporary file, if there still is one.
    void discard();
    // The temporary file is no longer ours to remove (renamed or gone).
    void forget();

    std::filesystem::path target_;
    // The file that is replaced: the target, or what its link names.
    std::filesystem::path destination_;
    std::string temporary_;
    int fd_ = -1;
    int slot_ = -1;
};

// Creates, writes and commits at once.
void writeFileSafely(const std::filesystem::path& target, std::string_view bytes);

// Tests only: the call that flushes a file to disk, so a failing flush can be
// shown to keep the old file. nullptr restores fsync.
void setFileSyncForTesting(int (*sync)(int fd));
// Tests only: the call that makes the temporary file from its pattern (as
// mkostemp does), so a signal arriving just as it is made can be shown to
// leave nothing behind. nullptr restores mkostemp.
void setFileCreateForTesting(int (*create)(char* pattern, int flags));

}  // namespace servoprog
