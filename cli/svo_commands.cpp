// servoctl svo: show, edit and create servo configuration files (*.svo)
// without an adapter, through the same editors and codec as the window.
#include "command.h"
#include "editor_io.h"

#include "files/svo_file.h"
#include "params/settings_codec.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace servoctl {
namespace {

using namespace servoprog;

// One instance is shared by show, set and new. family defaults to "a", and the --family option's
// check admits only "a" or "b".
struct SvoOptions {
    std::string file;
    std::string family = "a";
    bool json = false;
    bool force = false;
    std::vector<std::string> settings;
};

// The family's page: its settings and codec.
struct Page {
    // The decode function reads the image into Settings, and the encode function writes Settings
    // back into an image.
    SettingPage page;
    void (*show)(Settings&, const ParameterImage&);
    void (*store)(const Settings&, ParameterImage&);
};

// Every family value other than "b" maps to family A.
Page pageOf(const SvoOptions& options) {
    if (options.family == "b") return {SettingPage::FamilyB, ShowFamilyBParameters, StoreFamilyBParameters};
    return {SettingPage::FamilyA, ShowFamilyAParameters, StoreFamilyAParameters};
}

int show(const SvoOptions& options) {
    const Page page = pageOf(options);
    Settings settings;
    // loadSvo is called directly inside the expression, so any error it raises leaves show before
    // anything is printed.
    page.show(settings, loadSvo(options.file));
    // A single boolean picks between JSON output and the human-readable listing. Both print the
    // same settings page.
    options.json ? printSettingsJson(std::cout, settings, page.page) : printSettings(std::cout, settings, page.page);
    return kExitOk;
}

int set(const SvoOptions& options) {
    // The image is decoded into Settings, edited, then encoded back into the same image object,
    // which is what gets committed.
    ParameterImage image = loadSvo(options.file);
    const Page page = pageOf(options);
    Settings settings;
    page.show(settings, image);
    // The editor's notes go to stderr, keeping stdout free.
    for (const std::string& note : applySettings(settings, page.page, options.settings)) std::cerr << note << '\n';
    // The writer for the target file is created before the edited settings are stored and
    // committed.
    SvoWriter writer(options.file);
    page.store(settings, image);
    writer.commit(image);
    return kExitOk;
}

int create(const SvoOptions& options) {
    // Unless --force is given, an existing file stops create before anything is written.
    refuseToReplace(options.file, options.force);
    saveSvo(options.file, ParameterImage{});
    return kExitOk;
}

}  // namespace

void addSvoCommands(CLI::App& app, const GlobalOptions&, int& exitCode) {
    auto* svo = app.add_subcommand("svo", "Show, edit and create servo configuration files (*.svo)");
    svo->require_subcommand(1);
    auto options = std::make_shared<SvoOptions>();
    // The lambda captures the local shared_ptr by reference. It is only called within this
    // function.
    const auto addFamily = [&](CLI::App* command) {
        command->add_option("--family", options->family, "Servo family whose editor reads the file: a or b")
            ->check(CLI::IsMember({"a", "b"}))
            ->capture_default_str();
    };

    auto* showCommand = svo->add_subcommand("show", "Print the parameters a .svo file holds, as the editor shows them");
    showCommand->add_option("FILE", options->file, "The .svo file (exactly 95 bytes)")->required();
    addFamily(showCommand);
    showCommand->add_flag("--json", options->json, "Print one JSON object with the settings' names and values");
    showCommand->footer("Example: servoctl svo show servo.svo --json");
    // Each callback holds its own copy of options, which keeps the shared struct alive while the
    // subcommand runs.
    showCommand->callback([options, &exitCode] { exitCode = show(*options); });

    auto* setCommand = svo->add_subcommand(
        "set", "Change settings in a .svo file through the editor: clamps and interlocks act as in the window");
    setCommand->add_option("FILE", options->file, "The .svo file to change")->required();
    // The help text lists the accepted setting names of both families, read from their pages.
    setCommand->add_option("SETTINGS", options->settings,
                           "NAME=VALUE, applied in the order given. Family a: " + settingNames(SettingPage::FamilyA) +
                               ". Family b: " + settingNames(SettingPage::FamilyB))
        ->required();
    addFamily(setCommand);
    setCommand->footer("Example: servoctl svo set servo.svo overload=true l1_time=2.5 narrow_band=true");
    setCommand->callback([options, &exitCode] { exitCode = set(*options); });

    auto* newCommand = svo->add_subcommand("new", "Create a .svo file of 95 zero bytes");
    newCommand->add_option("FILE", options->file, "The .svo file to create")->required();
    newCommand->add_flag("--force", options->force, "Replace the file if it exists");
    newCommand->footer("Example: servoctl svo new blank.svo");
    newCommand->callback([options, &exitCode] { exitCode = create(*options); });
}

}  // namespace servoctl
