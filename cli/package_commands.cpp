// servoctl package encrypt / decrypt: firmware packages (*.sfw) to and from
// their plaintext, with the firmware package key or one given in hex.
#include "command.h"
#include "output.h"
#include "package_options.h"

#include "base/regular_file.h"
#include "base/safe_file.h"
#include "cipher/Xaes.h"
#include "cipher/container.h"
#include "cipher/package_key.h"
#include "firmware/firmware_listing.h"
#include "firmware/package_check.h"
#include "firmware/package_loader.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace servoctl {
namespace {

namespace fs = std::filesystem;
using servoprog::RegularFile;

// Filled by the command-line parser and read by encrypt or decrypt. An empty keyHex selects the
// built-in firmware package key. When raw is set, encrypt takes any file and skips the listing
// check.
struct PackageArgs {
    std::string input;
    std::string output;
    std::string keyHex;  // empty: the firmware package key
    bool raw = false;
};

// Adapts the container encoder's Output to a Destination. write passes each chunk straight through
// and always reports success.
class DestinationOutput : public cipher::container::Output {
public:
    explicit DestinationOutput(Destination& destination) : destination_(destination) {}
    bool write(const std::uint8_t* data, std::size_t n) override {
        destination_.write(data, n);
        return true;
    }

private:
    Destination& destination_;
};

// The error_code overload keeps fs::exists from throwing. If the check itself fails, for example
// on a permission error, it returns false, so that case is also reported as "does not exist".
void requireExisting(const std::string& input) {
    std::error_code ignored;
    if (!fs::exists(input, ignored)) throw CommandFailure(kExitBadInput, "'" + input + "' does not exist");
}

// A listing that `package check` would refuse is refused here too, with its
// fault line, so no one ships a package the update will not take.
void checkListingText(const PackageArgs& args, const std::string& text) {
    // No boot id is required here. Only the listing's own soundness is checked, as package check
    // does without --boot-id.
    const servoprog::ListingCheck checked = servoprog::checkListing(servoprog::splitListing(text), std::nullopt);
    if (const auto* fault = std::get_if<servoprog::PackageFault>(&checked))
        throw CommandFailure(kExitBadInput, args.input + ": " + fault->what());
    // The estimate is a 16-byte block ahead of the text, plus the text rounded up to whole 16-byte
    // blocks. For example, 100 bytes of text gives 16 + 115 / 16 * 16 = 16 + 112 = 128. The limit
    // is shown in MiB by shifting the byte count right by 20.
    if (16 + (text.size() + 15) / 16 * 16 > servoprog::kMaxPackageBytes)
        throw CommandFailure(kExitBadInput, args.input + ": the package would be larger than " +
                                                std::to_string(servoprog::kMaxPackageBytes >> 20) +
                                                " MiB, which no update takes");
}

int encrypt(const PackageArgs& args) {
    // The key is resolved before the input is touched. A value given with --package-key was
    // already vetted at parse time.
    const auto key = packageKeyFrom(args.keyHex);
    requireExisting(args.input);
    RegularFile in(args.input);
    // A path that exists but is not a regular file, such as a directory, gets its own message,
    // distinct from a plain read failure.
    if (in.status() == RegularFile::Status::NotRegular)
        throw CommandFailure(kExitBadInput, servoprog::notRegularMessage(args.input));
    if (!in.isOpen()) throw CommandFailure(kExitBadInput, "cannot read '" + args.input + "'");
    // The header holds the length as a signed 32-bit number.
    if (in.size() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw CommandFailure(kExitBadInput, "cannot encrypt '" + args.input + "': it is 2 GiB or larger");
    // In raw mode this file size is the length written into the header. In listing mode it is
    // replaced by the size of the text actually read.
    auto length = static_cast<std::int64_t>(in.size());

    // The AES encryption key schedule is built once and used for the whole stream.
    cipher::aes_ctx ctx{};
    cipher::TXAes::aes_enc_key(key.data(), static_cast<unsigned>(key.size()), ctx);
    std::string text;
    if (!args.raw) {
        // Only listing mode reads the file into memory. The 32-bit limit is checked again on the
        // bytes actually read, because those are what the header will describe.
        if (!in.readRest(text) || text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw CommandFailure(kExitBadInput, "cannot read '" + args.input + "'");
        checkListingText(args, text);
        // In this mode the header length is the size of the checked text, since that text is what
        // gets encrypted.
        length = static_cast<std::int64_t>(text.size());
    }
    bool toFile = false;
    // toFile is captured so that the summary line below is printed only when the destination
    // reports a file. With "-", standard output then carries nothing but the package bytes.
    writingTo(args.output, [&](Destination& destination) {
        toFile = destination.toFile();
        DestinationOutput out(destination);
        // Both sources are built every time. In raw mode text is empty and unused. In listing mode
        // the file has already been read to its end and fromFile is unused.
        cipher::container::MemoryInput fromText(
            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        cipher::container::RegularFileInput fromFile(in);
        cipher::container::Input& source = args.raw ? static_cast<cipher::container::Input&>(fromFile) : fromText;
        // The output adapter never fails, so a false result here is reported as a failure to read
        // the input.
        if (!cipher::container::encrypt(ctx, source, length, out))
            throw CommandFailure(kExitBadInput, "cannot read '" + args.input + "'");
    });
    if (toFile) std::cout << "Encrypted " << length << " bytes into " << args.output << '\n';
    return kExitOk;
}

// The package is decrypted completely before the destination is opened. A missing, non-regular,
// wrongly keyed or damaged package therefore throws before OUT is touched.
int decrypt(const PackageArgs& args) {
    const auto key = packageKeyFrom(args.keyHex);
    requireExisting(args.input);
    // Decrypted whole in memory first: a bad package leaves OUT as it was.
    const servoprog::PackageDecrypt decrypted = servoprog::decryptPackage(args.input, key);
    if (decrypted.result == servoprog::PackageResult::NotRegular)
        throw CommandFailure(kExitBadInput, servoprog::notRegularMessage(args.input));
    // Every result other than Decrypted and NotRegular is turned into text by
    // describePackageResult, and the command exits with kExitBadInput.
    if (decrypted.result != servoprog::PackageResult::Decrypted)
        throw CommandFailure(kExitBadInput,
                             "cannot decrypt '" + args.input + "': " + servoprog::describePackageResult(decrypted.result));
    bool toFile = false;
    writingTo(args.output, [&](Destination& destination) {
        toFile = destination.toFile();
        // The whole plaintext is written in a single call.
        destination.write(decrypted.plaintext.data(), decrypted.plaintext.size());
    });
    if (toFile) std::cout << "Decrypted " << decrypted.plaintext.size() << " bytes into " << args.output << '\n';
    return kExitOk;
}

}  // namespace

// One PackageArgs is shared by encrypt and decrypt. Each callback holds a copy of the shared_ptr,
// which keeps the arguments alive after this function returns. exitCode is captured by reference,
// so the caller's int must outlive command-line parsing.
void addPackageCommands(CLI::App& app, const GlobalOptions&, int& exitCode) {
    // The "package" group is reused if another command file has already created it, so check,
    // encrypt and decrypt all sit under one group.
    CLI::App* group = packageGroup(app);
    auto args = std::make_shared<PackageArgs>();

    auto* enc = group->add_subcommand("encrypt", "Check a firmware listing and encrypt it into a package");
    enc->add_option("PLAINTEXT", args->input, "File to encrypt")->required();
    enc->add_option("OUT", args->output, "Package to write (created or replaced whole); - for standard output")
        ->required();
    // --raw skips both the listing check and the size estimate. Only the 2 GiB header limit still
    // applies.
    enc->add_flag("--raw", args->raw, "Encrypt any file, without checking it as a firmware listing");
    addPackageKeyOption(*enc, args->keyHex);
    enc->footer(
        "The listing is checked as 'package check' does; a bad one is refused with its line and fault.\n"
        "Example:\n"
        "  servoctl package encrypt firmware.hex firmware.sfw\n"
        "  servoctl package encrypt --raw --package-key 000102030405060708090A0B0C0D0E0F data.bin test.sfw\n"
        "Exits with 3 when the plaintext cannot be read or is not a sound listing, or OUT cannot be written.");
    // The callback runs only when encrypt is the chosen subcommand, so the shared args hold only
    // encrypt's options at that point.
    enc->callback([args, &exitCode] { exitCode = encrypt(*args); });

    auto* dec = group->add_subcommand("decrypt", "Decrypt a package into its plaintext");
    dec->add_option("IN", args->input, "Package to decrypt")->required();
    dec->add_option("OUT", args->output,
                    "File to write (created or replaced whole; kept as it was if the package is not sound); "
                    "- for standard output")
        ->required();
    addPackageKeyOption(*dec, args->keyHex);
    dec->footer(
        "Example:\n"
        "  servoctl package decrypt firmware.sfw firmware.hex\n"
        "  servoctl package decrypt firmware.sfw - | less\n"
        "Exits with 3 when the package cannot be read, is made with another key, or is damaged.");
    dec->callback([args, &exitCode] { exitCode = decrypt(*args); });
}

}  // namespace servoctl
