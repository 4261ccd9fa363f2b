// The virtual servo's state file (JSON, UTF-8), so that separate runs see one
// servo:
//   { "adapter": { "product": "<product string>" },
//     "servo": { "present": true,
//                "identity": "<8 hex digits: code, version high, middle, low>",
//                "memory": "<190 hex digits: the 95 memory bytes from address 0>" } }
// Keys missing from the file take their defaults. Other top-level keys (the
// bootloader's, for one) are kept as they are when the file is rewritten.
//
// Sharing: several processes (windows, servoctl runs) may use one file at
// once. Each change is a read-modify-write of the document on disk under an
// exclusive flock() on "<file>.lock", kept beside the file a symbolic link
// leads to, so two changes never overwrite each other. The file itself is
// only ever replaced whole, by renaming a complete new one over it, so a
// reader needs no lock to see an old or a new document, never a mix (and a
// run that only reads creates nothing, in a read-only folder too), and a run
// killed at any point leaves one of the two. The lock file is made by the
// first change and stays: removing it could let two processes hold locks on
// two different files.
#pragma once

#include "virtual_servo.h"

#include "base/error.h"

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace servoprog {

// A state file that cannot be read, written or does not hold a valid state.
using StateFileError = ErrorOf<ErrorKind::StateFile>;

// Throws StateFileError naming the file and the bad key.
VirtualServoState stateFromJson(const nlohmann::json& document, const std::string& fileName);
// Puts `state` into `document`, leaving other keys alone.
void stateToJson(const VirtualServoState& state, nlohmann::json& document);

// Reads and parses the file; throws StateFileError.
nlohmann::json readStateFile(const std::string& fileName);
// Replaces the file whole through the safe writer (base/safe_file.h): a
// link is followed, the file keeps its mode; throws StateFileError.
void writeStateFile(const std::string& fileName, const nlohmann::json& document);

// One state file as this process shares it with others.
class StateFile {
public:
    explicit StateFile(std::string fileName) : name_(std::move(fileName)) {}

    const std::string& name() const { return name_; }

    // The document on disk now; nothing when there is no file. Throws
    // StateFileError for a file that is not valid or not a regular file.
    std::optional<nlohmann::json> read();
    // The document on disk, first writing `initial` when there is no file.
    nlohmann::json readOrCreate(const nlohmann::json& initial);
    // Under the lock: reads the document on disk, lets `change` edit it and
    // writes it back if it differs. Returns the document as the file now
    // holds it. `change` may be called twice (the first time without the
    // lock, to see whether there is anything to write). Throws StateFileError
    // (from `change` too); the file is then as it was.
    nlohmann::json update(const std::function<void(nlohmann::json&)>& change);

    // Whether the file was replaced or edited since this object last read or
    // wrote it: one stat() call.
    bool changedOnDisk() const { return identify() != seen_; }
    // Throws StateFileError "Cannot write file <name>: it is read-only" when
    // the file has no write permission at all or this process may not write
    // it, so a file a user made read-only is never replaced (root could).
    void requireWritable() const;

private:
    // What tells two versions of the file apart: a rename brings a new inode,
    // an edit in place a new size or time.
    struct Identity {
        bool exists = false;
        bool regular = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Identity& other) const;
    };
    Identity identify() const;
    // The lock file's descriptor, locked; throws StateFileError.
    int lock() const;

    std::string name_;
    Identity seen_;
};

}  // namespace servoprog
