// Makes the seed inputs of every harness: valid inputs each harness must get
// through whole (a package, a state file, a .svo, a script that ends an
// update in success), and a few that fail on purpose.
//
//   fuzz_make_seeds CORPUS           writes CORPUS/<harness>/seed-<name>
//   fuzz_make_seeds --check CORPUS   exits 1 when a seed there differs
#include "fuzz_support.h"
#include "link_script.h"

#include "cipher/package_key.h"
#include "emulator/state_file.h"
#include "emulator/virtual_bootloader.h"
#include "emulator/virtual_servo.h"
#include "firmware/boot_packets.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace servoprog;
using namespace servoprog::fuzzing::link_script;
using servoprog::fuzzing::AsBytes;
using servoprog::fuzzing::SealPackage;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One corpus file: main writes the bytes to CORPUS/harness/seed-name exactly as they are.
struct Seed {
    std::string harness;
    std::string name;
    Bytes bytes;
};

Bytes Text(std::string_view text) {
    const auto bytes = AsBytes(text);
    return {bytes.begin(), bytes.end()};
}

// Concatenates the parts in order; an empty list gives no bytes.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::array<std::uint8_t, 16>& PackageKey() { return cipher::kFirmwarePackageKey; }

// The plaintexts of the script's packages, plus a pair holding the non-hex G with bare "\n"
// breaks, and a record of 18 data bytes, one more than the long package's largest, with no erase
// line.
void ListingSeeds(std::vector<Seed>& seeds) {
    seeds.push_back({"listing", "small", Text(*Contents(kSmallPackage).listing)});
    seeds.push_back({"listing", "long", Text(*Contents(kLongPackage).listing)});
    seeds.push_back({"listing", "other-servo", Text(*Contents(kOtherServo).listing)});
    seeds.push_back({"listing", "bad-checksum", Text(*Contents(kBadRecord).listing)});
    seeds.push_back({"listing", "bad-pair", Text("@1A2B\n$0000\n:0200100GAA55EF\n")});
    seeds.push_back({"listing", "too-long-record",
                     Text("@1A2B\r\n" + RecordLine(0x0100, 0x00, Bytes(18, 0x11)) + "\r\n")});
}

// The first byte of each container seed is a mode byte named by these constants; the rest follows
// it.
void ContainerSeeds(std::vector<Seed>& seeds) {
    constexpr std::uint8_t kAsItIs = 0, kHeaderLength = 1, kSealed = 2, kKey32 = 2 * 3;
    const std::string listing = *Contents(kSmallPackage).listing;
    const Bytes package = SealPackage(AsBytes(listing), PackageKey());
    seeds.push_back({"container", "package", Join({{kAsItIs}, package})});
    // The listing length as 4 little-endian bytes, byte i being length >> 8i: the small listing is
    // 14 header bytes plus the 17-byte record line, so 31 gives 1F 00 00 00. The sealed package
    // follows without its first AES block.
    const auto length = static_cast<std::uint32_t>(listing.size());
    Bytes lengthBytes(4);
    for (int i = 0; i < 4; ++i) lengthBytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
    seeds.push_back({"container", "header-length",
                     Join({{kHeaderLength}, lengthBytes, Bytes(package.begin() + cipher::kAesBlock, package.end())})});
    // The long listing as plain text behind kSealed, not sealed here.
    seeds.push_back({"container", "sealed-long", Join({{kSealed}, Text(*Contents(kLongPackage).listing)})});
    // The small listing sealed with a 32-byte key of 0x5A bytes instead of the 16-byte package
    // key.
    const Bytes key32(32, 0x5A);
    seeds.push_back({"container", "key-32", Join({{kKey32}, SealPackage(AsBytes(listing), key32)})});
}

void StateFileSeeds(std::vector<Seed>& seeds) {
    nlohmann::json document = nlohmann::json::object();
    stateToJson(VirtualServoState{}, document);
    VirtualBootloaderState bootloader;
    const std::uint8_t run[] = {0xAA, 0x55};
    const std::uint8_t last[] = {0x5A};
    // The same bytes the packages write there: the small one puts AA 55 at 0x0010 and the long one
    // puts 5A at 0xFFFF, the last flash byte.
    bootloader.flash.program(0x0010, run);
    bootloader.flash.program(0xFFFF, last);
    bootloaderToJson(bootloader, document);
    seeds.push_back({"state_file", "full", Text(document.dump(2) + "\n")});
    seeds.push_back({"state_file", "no-servo", Text("{ \"servo\": { \"present\": false } }\n")});
}

void SvoSeeds(std::vector<Seed>& seeds) {
    const auto memory = VirtualServoState::defaultMemory();
    seeds.push_back({"svo", "default", Bytes(memory.begin(), memory.end())});
}

// The identity data every tick and Read in these scripts gets back.
constexpr std::initializer_list<std::uint8_t> kFamilyA = {kIdentityFamilyA, 0x01, kVersionMiddleAC, 0x03};

// The whole image in the two chunks a transfer takes.
ScriptBuilder& Image(ScriptBuilder& script) {
    const auto memory = VirtualServoState::defaultMemory();
    const std::span<const std::uint8_t> image(memory);
    // Splits the default memory at kMaxReplyData (59): the first 59 bytes in one accepted reply
    // and the rest in the next.
    return script.answered(image.first(kMaxReplyData)).answered(image.subspan(kMaxReplyData));
}

// A tick that finds a family-A servo and reads its image.
ScriptBuilder& ServoFound(ScriptBuilder& script) { return Image(script.action(kTick).answered(kFamilyA)); }

// For kSmallPackage the answers are 0x55 for the erase line, then EF for the record:
// 02+00+10+00+AA+55 sums to 0x111, and 0x100 minus 0x11 is 0xEF.
ScriptBuilder& SuccessfulUpdate(ScriptBuilder& script, Package package) {
    const PackageContent content = Contents(package);
    // The hello is answered with "V103" and the package's own boot id, so the id always matches.
    script.update(package).answered({'V', '1', '0', '3', content.bootId[0], content.bootId[1]});
    script.answered(Bytes(kBootPacketLength, 0x00));
    for (std::uint8_t answer : content.answers) script.answered({answer});
    return script.answered({0x00});  // the exit
}

void LinkSeeds(std::vector<Seed>& seeds) {
    {
        ScriptBuilder script;
        SuccessfulUpdate(ServoFound(script), kSmallPackage);
        seeds.push_back({"link", "update", script.bytes()});
    }
    {
        ScriptBuilder script;
        SuccessfulUpdate(ServoFound(script), kLongPackage);
        seeds.push_back({"link", "update-long", script.bytes()});
    }
    {
        ScriptBuilder script;
        ServoFound(script);
        Image(script.action(kRead).answered(kFamilyA));
        // Write gets the image in two chunks, and then two accepted replies carrying no data.
        Image(script.action(kWrite)).answered({}).answered({});
        seeds.push_back({"link", "read-write", script.bytes()});
    }
    {
        // A short reply to the poll, an unplug in the middle of Read, a fresh
        // adapter, then a package refused before anything is erased.
        ScriptBuilder script;
        // The first poll's report goes out, and its reply comes back short.
        script.action(kTick).written().put(kShortReply);
        ServoFound(script);
        // Read gets its identity and a first chunk of 59 zero bytes, and then the adapter is gone
        // on the next read.
        script.action(kRead).answered(kFamilyA).answered(Bytes(kMaxReplyData, 0)).written().put(kUnplugged);
        script.action(kReplug);
        ServoFound(script);
        // The bad record is refused before erasing, so only one 0x00 follows the hello; past the
        // script's end every read times out.
        script.update(kBadRecord).answered({'V', '1', '0', '3', 0x1A, 0x2B}).answered({0x00});
        seeds.push_back({"link", "faults", script.bytes()});
    }
}

std::vector<Seed> AllSeeds() {
    std::vector<Seed> seeds;
    ListingSeeds(seeds);
    ContainerSeeds(seeds);
    StateFileSeeds(seeds);
    SvoSeeds(seeds);
    LinkSeeds(seeds);
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    // Check mode needs exactly three arguments with "--check" first; otherwise exactly one, and
    // any other count prints the usage and returns 2. The corpus is always the last argument.
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::cerr << "usage: fuzz_make_seeds [--check] CORPUS\n";
        return 2;
    }
    const std::filesystem::path corpus = argv[argc - 1];
    int differing = 0;
    for (const Seed& seed : AllSeeds()) {
        const std::filesystem::path file = corpus / seed.harness / ("seed-" + seed.name);
        if (check) {
            // Check mode only compares files: it creates and writes nothing, and it never looks at
            // files in the corpus that no seed names.
            if (servoprog::fuzzing::PrivateDir::read(file) != seed.bytes) {
                std::cerr << file.string() << " is not the seed this program makes\n";
                ++differing;
            }
            continue;
        }
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
    }
    // Write mode never counts a difference, so it returns 0.
    return differing == 0 ? 0 : 1;
}
