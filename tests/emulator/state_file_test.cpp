// The virtual servo's state file: separate runs see one servo; bad files
// are refused with the file's name.
#include "emulator/emulator.h"
#include "link/transport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace servoprog {
namespace {

class StateFileTest : public testing_support::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        file = path("servo.json").string();
    }

    void writeFile(const std::string& text) { std::ofstream(file) << text; }

    std::string file;
    ManualClock clock;
};

TEST_F(StateFileTest, ChangesPersistAcrossRunsAndOtherSectionsSurvive) {
    {
        Emulator first(clock, file);
        ASSERT_TRUE(std::filesystem::exists(file)) << "a missing file is created with the defaults";
        first.document()["bootloader"] = {{"version", "103"}};
        LinkState state;
        state.ClaimedDevice = first.adapterDevice();
        Transport transport(state, clock);
        const std::uint8_t bytes[] = {9, 8, 7};
        ASSERT_TRUE(transport.WriteServoMemory(CMD_WRITE_MEMORY, 60, bytes, 3));
    }
    Emulator second(clock, file);
    EXPECT_EQ(second.servo().state().memory[60], 9);
    EXPECT_EQ(second.servo().state().memory[62], 7);
    EXPECT_EQ(second.document()["bootloader"]["version"], "103");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no temporary file left behind";
}

TEST_F(StateFileTest, MissingKeysTakeDefaults) {
    writeFile(R"({"servo": {"present": false, "identity": "04010203"}})");
    Emulator emulator(clock, file);
    EXPECT_FALSE(emulator.servo().state().servoPresent);
    EXPECT_EQ(emulator.servo().state().identity[0], 4);
    EXPECT_EQ(emulator.servo().state().memory, VirtualServoState::defaultMemory());
    EXPECT_EQ(emulator.adapter().productName(), VirtualServoState{}.productName);
}

TEST_F(StateFileTest, BadFilesAreRefusedNamingFileAndKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"{ not json", "not a valid state file"},
        {R"({"servo": {"present": true}, "note": 1e400})", "not a valid state file"},
        {"[]", "must be an object"},
        {R"({"servo": {"memory": "00"}})", "servo.memory"},
        {R"({"servo": {"identity": "0301ZZ03"}})", "servo.identity"},
        {R"({"servo": {"present": 1}})", "servo.present"},
        {R"({"adapter": {"product": 5}})", "adapter.product"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        writeFile(text);
        try {
            Emulator emulator(clock, file);
            ADD_FAILURE() << "accepted";
        } catch (const StateFileError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace servoprog
