// Open and Save of the shared image through the view's file choice.
#include "fake_ports.h"

#include "emulator/emulator.h"
#include "files/svo_file.h"
#include "link/programmer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

namespace servoprog {
namespace {

namespace fs = std::filesystem;

// The fixture wires a Programmer to an emulated adapter and servo on a manual clock. Each test
// gets a temporary directory for its files.
class ProgrammerFilesTest : public testing_support::TempDir {
protected:
    std::string file(const char* name) const { return path(name).string(); }
    // The name is queued before save() runs so the fake chooser returns it. An empty queue would
    // make save() report Cancelled instead of Done.
    void save(const std::string& name) {
        view.saveChoices.push_back(name);
        EXPECT_EQ(programmer.save(), FileOutcome::Done);
    }
    void open(const std::string& name) {
        view.openChoices.push_back(name);
        EXPECT_EQ(programmer.open(), FileOutcome::Done);
    }
    // A family-A servo found by the poll.
    void withFamilyA() {
        // Starting the controller lets the Programmer claim the adapter. The following tick
        // identifies the servo and sets the family.
        emulator.controller().start();
        programmer.pollTick();
    }

    ManualClock clock;
    Emulator emulator{clock};
    FakePorts view;
    Programmer programmer{emulator.controller(), view, view, view, clock};
    AdapterEvents routed{emulator.controller(), programmer};
};

TEST_F(ProgrammerFilesTest, SaveWithoutFamilyWritesTheSharedImageAsItIs) {
    save(file("zero.svo"));
    // Nothing has been read or opened here, so the default shared image goes out unmerged: 95 zero
    // bytes.
    EXPECT_EQ(readBytes(file("zero.svo")), std::vector<std::uint8_t>(95, 0));
}

TEST_F(ProgrammerFilesTest, SaveMergesTheEditorForFamilyA) {
    withFamilyA();
    // The editor value reaches the file only through the merge that Save performs for a family-A
    // servo.
    programmer.changeSetting(SettingId::Angle, 99);
    save(file("a.svo"));
    const auto bytes = readBytes(file("a.svo"));
    ASSERT_EQ(bytes.size(), 95u);
    EXPECT_EQ(bytes[4], 99);
    EXPECT_EQ(programmer.sharedImage().byte(4), 99) << "the merge happens in the shared image";
    // The poll never fills the shared image, so uncovered bytes such as 64 stay zero and do not
    // come from the servo's memory.
    EXPECT_EQ(bytes[64], 0) << "bytes the editor does not cover come from the shared image";
}

TEST_F(ProgrammerFilesTest, OpenShowsForFamilyAAndOnlyLoadsWithoutFamily) {
    std::vector<std::uint8_t> bytes(95);
    // The file holds 1..95, so byte 94 reads 95. Byte 4, the angle, is then overridden to 42 so it
    // differs from its neighbours.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    bytes[4] = 42;
    writeBytes(file("in.svo"), bytes);

    open(file("in.svo"));  // no family: loaded, not shown
    // Without a family the file lands in the shared image only, so the editor keeps its earlier
    // position of 22 rather than the file's 42.
    EXPECT_EQ(programmer.settings().position(SettingId::Angle), 22);
    EXPECT_EQ(programmer.sharedImage().bytes()[94], 95);
    save(file("out.svo"));
    EXPECT_EQ(readBytes(file("out.svo")), bytes) << "a Save without family writes the loaded bytes back";

    withFamilyA();
    open(file("in.svo"));
    EXPECT_EQ(programmer.settings().position(SettingId::Angle), 42);
}

TEST_F(ProgrammerFilesTest, OpenThenWriteKeepsTheServosOwnBytes) {
    withFamilyA();
    writeBytes(file("in.svo"), std::vector<std::uint8_t>(95, 0x33));
    open(file("in.svo"));
    const auto before = emulator.servo().state().memory;
    programmer.write();
    EXPECT_EQ(view.last(), "Success write parameter!");
    const auto after = emulator.servo().state().memory;
    // Bytes 64 to 71 form the servo's name field. The file's 0x33 filler must not replace them,
    // because Write merges into the servo's read-back image.
    for (std::size_t i = 64; i < 72; ++i) EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(after[4], 0x33) << "what the editor shows reaches the servo";
}

TEST_F(ProgrammerFilesTest, BadFilesChangeNothing) {
    withFamilyA();
    programmer.changeSetting(SettingId::Angle, 7);
    writeBytes(file("short.svo"), std::vector<std::uint8_t>(10, 0xFF));
    // A missing file and a 10-byte file, too short for a 95-byte image, must each raise FileError.
    // The message must contain the given text; the short file's message names the file.
    const std::pair<std::string, const char*> cases[] = {
        {file("missing.svo"), "Cannot open file"},
        {file("short.svo"), "short.svo"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        view.openChoices.push_back(name);
        try {
            programmer.open();
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
        // After each rejected Open, both the shared image and the editor are checked to be exactly
        // as before.
        EXPECT_TRUE(programmer.sharedImage() == ParameterImage());
        EXPECT_EQ(programmer.settings().position(SettingId::Angle), 7);
    }

    // The directory does not exist, so creating the file fails. The test expects this to throw
    // before any merge reaches the shared image.
    view.saveChoices.push_back(file("no-such-dir/x.svo"));
    EXPECT_THROW(programmer.save(), FileError);
    EXPECT_TRUE(programmer.sharedImage() == ParameterImage()) << "nothing merged when the file cannot be created";
}

TEST_F(ProgrammerFilesTest, CancelledDialogsChangeNothing) {
    withFamilyA();
    // Both choice queues are empty, so each chooser returns nullopt and the command reports
    // Cancelled.
    EXPECT_EQ(programmer.open(), FileOutcome::Cancelled);
    EXPECT_EQ(programmer.save(), FileOutcome::Cancelled);
    EXPECT_TRUE(programmer.sharedImage() == ParameterImage());
    // The empty temporary directory proves neither cancelled command created a file.
    EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace servoprog
