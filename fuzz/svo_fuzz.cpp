// Bytes as a servo configuration file (*.svo) through loadSvo, and what it
// loads into both editor pages, as Open and `servoctl svo show` do.
//
// Input: the file.
#include "fuzz_support.h"

#include "files/svo_file.h"
#include "params/settings_codec.h"

#include <algorithm>
#include <string>

using namespace servoprog;
using servoprog::fuzzing::PrivateDir;
using servoprog::fuzzing::Require;

namespace {

// The bytes a store may write; byte 37 is the flags byte, whose bits each
// family checks apart.
bool FamilyAWrites(std::size_t i) {
    return i <= 6 || (i >= 10 && i <= 12) || i == 15 || (i >= 17 && i <= 19) || i == offset::kFlags ||
           (i >= 39 && i <= 44) || (i >= 53 && i <= 58);
}
bool FamilyBWrites(std::size_t i) { return i == 18 || i == offset::kFlags || i == 54; }
constexpr std::uint8_t kFamilyBFlagBits = FLAG_TOGGLE | FLAG_INVERT;

// A store leaves every byte it does not own as the image had it, so a Write
// keeps what the editor does not show.
template <typename Writes>
void CheckKept(const ParameterImage& before, const ParameterImage& after, Writes writes, const char* what) {
    for (std::size_t i = 0; i < kParameterImageSize; ++i)
        if (!writes(i)) Require(before.bytes()[i] == after.bytes()[i], what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = PrivateDir::get().write("servo.svo", {data, size});
    ParameterImage image;
    try {
        image = loadSvo(file);
    } catch (const FileError& error) {
        Require(size != kParameterImageSize, "a file of 95 bytes loads");
        Require(std::string(error.what()).find(std::to_string(size)) != std::string::npos,
                "a file of the wrong size is named with its size");
        return 0;
    }
    Require(size == kParameterImageSize, "only a file of 95 bytes loads");
    Require(std::equal(image.bytes().begin(), image.bytes().end(), data, data + size),
            "file byte i is image byte i");

    Settings settingsA;
    ShowFamilyAParameters(settingsA, image);
    ParameterImage storedA = image;
    StoreFamilyAParameters(settingsA, storedA);
    CheckKept(image, storedA, FamilyAWrites, "a family-A store keeps the bytes it does not own");
    Settings settingsB;
    ShowFamilyBParameters(settingsB, image);
    ParameterImage storedB = image;
    StoreFamilyBParameters(settingsB, storedB);
    CheckKept(image, storedB, FamilyBWrites, "a family-B store keeps the bytes it does not own");
    Require((image.bytes()[offset::kFlags] & ~kFamilyBFlagBits) == (storedB.bytes()[offset::kFlags] & ~kFamilyBFlagBits),
            "a family-B store keeps the flag bits it does not own");
    return 0;
}
