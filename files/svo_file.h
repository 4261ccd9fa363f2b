// Servo configuration files (*.svo): exactly the 95 bytes of a
// ParameterImage, file byte i being image byte i; no header, length, checksum
// or trailer, words keep the image's big-endian order.
//
// Failures are FileError exceptions whose message is the text the user sees.
#pragma once

#include "base/error.h"
#include "base/safe_file.h"
#include "params/parameter_image.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace servoprog {

// Reads a whole .svo file. Throws FileError with "Cannot open file <name>"
// when it cannot be opened, "<name> is not a regular file" at once for a
// FIFO, device or socket, and with a message naming the file and its size
// when it does not hold exactly 95 bytes; nothing is returned then.
ParameterImage loadSvo(const std::filesystem::path& file);

// The image a .svo file's whole content holds, by loadSvo's rules: `file`
// names it in the FileError for a size other than 95. For bytes read
// already, as a browser hands a chosen file over.
ParameterImage svoImage(std::span<const std::uint8_t> content, const std::filesystem::path& file);

// What loadSvo says of `file` when it holds `size` bytes: its message naming
// the file and the size, or "" for the 95 a .svo holds. Lets a caller refuse
// a file by its size before reading it.
std::string svoSizeProblem(const std::filesystem::path& file, std::uintmax_t size);

// Replaces a .svo file without ever leaving a half-written one behind, the
// way base/safe_file.h replaces any file. Creating the writer creates the
// temporary file beside the target (throws FileError "Cannot create file
// <target>" when that fails); commit() writes the image into it, flushes it
// to disk and renames it over the target. A writer destroyed without a
// successful commit removes its temporary file and leaves the target as it
// was. Callers that merge editor values into the
// image do so between creation and commit, so a target that cannot be
// created stops them before anything is merged.
class SvoWriter {
public:
    explicit SvoWriter(std::filesystem::path target);
    SvoWriter(const SvoWriter&) = delete;
    SvoWriter& operator=(const SvoWriter&) = delete;
    ~SvoWriter();

    // Throws FileError "Cannot write file <target>: <reason>" on failure.
    void commit(const ParameterImage& image);
    // As commit(), but when something already stands under the target's
    // name it is left alone, the temporary file removed, and false returned.
    bool commitNew(const ParameterImage& image);

private:
    std::unique_ptr<SafeFile> file_;
};

// A file name for a save: as given when its last part has a '.', else with
// ".svo" added ("a1" -> "a1.svo", "a1.bak" and "dir.x/a1.svo" stay).
std::string withSvoSuffix(const std::string& name);

// Creates the writer and commits at once.
void saveSvo(const std::filesystem::path& file, const ParameterImage& image);

}  // namespace servoprog
