// servoctl package encrypt / decrypt: firmware packages (*.sfw) to and from
// their plaintext, with the firmware package key or one given in hex.
#include "command.h"
#include "package_options.h"

#include "cipher/Xaes.h"
#include "cipher/package_key.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace servoctl {
namespace {

namespace fs = std::filesystem;

struct PackageArgs {
    std::string input;
    std::string output;
    std::string keyHex;  // empty: the firmware package key
};

cipher::TXAes cipherFor(const std::vector<std::uint8_t>& key) {
    cipher::TXAes xaes;
    xaes.SetKeyLen(static_cast<int>(key.size()));
    return xaes;
}

// Removes a file this command made or emptied; devices and pipes named as
// output are left alone.
void removeOutput(const std::string& path) {
    std::error_code ignored;
    if (fs::is_regular_file(path, ignored)) fs::remove(path, ignored);
}

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code ignored;
    const auto size = fs::file_size(path, ignored);
    return ignored ? 0 : size;
}

int encrypt(const PackageArgs& args) {
    const auto key = packageKeyFrom(args.keyHex);
    std::error_code ignored;
    const bool outputExisted = fs::exists(args.output, ignored);
    if (!fs::exists(args.input, ignored))
        throw CommandFailure(kExitBadInput, "'" + args.input + "' does not exist");
    if (!cipherFor(key).AESEncFile(args.input, args.output, key.data())) {
        if (!outputExisted) removeOutput(args.output);
        throw CommandFailure(kExitBadInput,
                             "cannot encrypt '" + args.input + "' into '" + args.output +
                                 "': the plaintext must be a file that can be read and written, smaller than "
                                 "2 GiB, and the output a different file that can be written");
    }
    std::cout << "Encrypted " << sizeOf(args.input) << " bytes into " << args.output << '\n';
    return kExitOk;
}

int decrypt(const PackageArgs& args) {
    const auto key = packageKeyFrom(args.keyHex);
    std::error_code ignored;
    if (!fs::exists(args.input, ignored))
        throw CommandFailure(kExitBadInput, "'" + args.input + "' does not exist");
    const int result = cipherFor(key).AESDecFile(args.input, args.output, key.data());
    if (result != cipher::kDecrypted) {
        // kCannotOpen touched no output; every other failure made or emptied it.
        if (result != cipher::kCannotOpen) removeOutput(args.output);
        throw CommandFailure(kExitBadInput, "cannot decrypt '" + args.input + "': " +
                                                std::string(cipher::DescribeDecryptResult(result)));
    }
    std::cout << "Decrypted " << sizeOf(args.output) << " bytes into " << args.output << '\n';
    return kExitOk;
}

}  // namespace

void addPackageCommands(CLI::App& app, const GlobalOptions&, int& exitCode) {
    CLI::App* group = packageGroup(app);
    auto args = std::make_shared<PackageArgs>();

    auto* enc = group->add_subcommand("encrypt", "Encrypt a firmware listing into a package");
    enc->add_option("PLAINTEXT", args->input, "File to encrypt")->required();
    enc->add_option("OUT", args->output, "Package to write (created or replaced)")->required();
    addPackageKeyOption(*enc, args->keyHex);
    enc->footer(
        "Example:\n"
        "  servoctl package encrypt firmware.hex firmware.sfw\n"
        "  servoctl package encrypt --package-key 000102030405060708090A0B0C0D0E0F firmware.hex test.sfw");
    enc->callback([args, &exitCode] { exitCode = encrypt(*args); });

    auto* dec = group->add_subcommand("decrypt", "Decrypt a package into its plaintext");
    dec->add_option("IN", args->input, "Package to decrypt")->required();
    dec->add_option("OUT", args->output, "File to write; removed again if the package is not sound")->required();
    addPackageKeyOption(*dec, args->keyHex);
    dec->footer(
        "Example:\n"
        "  servoctl package decrypt firmware.sfw firmware.hex\n"
        "Exits with 3 when the package cannot be read, is made with another key, or is damaged.");
    dec->callback([args, &exitCode] { exitCode = decrypt(*args); });
}

}  // namespace servoctl
