// Backups: named so a listing needs nothing else, never overwritten, never
// placed by the servo, pruned to the newest, written whole or not at all.
#include "backups/backup_store.h"

#include "files/svo_file.h"

#include "file_size_limit.h"
#include "random_image.h"
#include "temp_dir.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <random>

#include <sys/stat.h>

namespace servoprog {
namespace {

using namespace std::chrono;

// 2025-01-14 15:30:12 UTC
const sys_seconds kTime = sys_days(year(2025) / January / 14) + hours(15) + minutes(30) + seconds(12);

// A fixture that gives each test its own temporary folder through path(). It adds helpers, so a
// test can compare a saved backup with its source and can read names or errors without repeating
// the setup.
class BackupStoreTest : public testing_support::TempDir {
protected:
    // Seeds a fresh generator on every call, so image(1) is always the same image; that is how a
    // loaded backup is compared with what was saved.
    ParameterImage image(unsigned seed) {
        std::mt19937 random(seed);
        return testing_support::randomImage(random);
    }
    // Keeps only the file names, in the order list() returns; the tests below show that order is
    // newest first.
    std::vector<std::string> names(const std::vector<BackupEntry>& entries) {
        std::vector<std::string> result;
        for (const auto& entry : entries) result.push_back(entry.file.filename().string());
        return result;
    }
    // Makes one save with fixed arguments and returns the BackupError message, or "(saved)" when
    // the save throws nothing. Only BackupError is caught here.
    std::string failureOf(BackupStore& store) {
        try {
            store.save(image(1), "S", "A", "V010A03", kTime);
        } catch (const BackupError& e) {
            return e.what();
        }
        return "(saved)";
    }
};

// The stamp in the name drops the 700 ms, so the listed time equals kTime. A name with no "-n"
// suffix lists as sequence 1.
TEST_F(BackupStoreTest, KeepsTheImageUnderANameThatListsItself) {
    BackupStore store(path("backups"));
    const BackupEntry saved = store.save(image(1), "DS3218", "A", "V010A03", kTime + milliseconds(700));

    // The name has four underscore-separated fields: the UTC stamp ending in Z, then the family,
    // the firmware and the servo name. list() reads them back from this name alone.
    EXPECT_EQ(saved.file, path("backups") / "20250114T153012Z_A_V010A03_DS3218.svo");
    EXPECT_EQ(loadSvo(saved.file), image(1));
    const auto listed = store.list();
    ASSERT_EQ(listed.size(), 1u);
    const BackupEntry& entry = listed.front();
    EXPECT_EQ(entry.time, kTime);
    EXPECT_EQ(entry.sequence, 1);
    EXPECT_EQ(entry.servoName, "DS3218");
    EXPECT_EQ(entry.family, "A");
    EXPECT_EQ(entry.firmware, "V010A03");
    EXPECT_EQ(entry.file, saved.file);
    EXPECT_EQ(store.list().front().file, saved.file);

    // A servo without a name still gets a backup.
    const BackupEntry unnamed = store.save(image(2), "", "C", "V020A01", kTime + hours(1));
    // An empty servo name leaves nothing between the last underscore and ".svo". This save is one
    // hour later, so it lists first.
    EXPECT_EQ(unnamed.file.filename(), "20250114T163012Z_C_V020A01_.svo");
    EXPECT_EQ(store.list().front().servoName, "");
}

// Four saves share one second, and 999 ms is still the same second. The first keeps the bare
// stamp, and the next two take -2 and -3. The save one second earlier sorts last.
TEST_F(BackupStoreTest, SavesInOneSecondAreKeptApartInTheirOrder) {
    BackupStore store(path("backups"));
    store.save(image(1), "ONE", "A", "V1", kTime);
    store.save(image(2), "TWO", "A", "V1", kTime);
    store.save(image(3), "ONE", "A", "V1", kTime + milliseconds(999));
    store.save(image(4), "EARLIER", "B", "V2", kTime - seconds(1));

    EXPECT_EQ(names(store.list()), (std::vector<std::string>{
                                       "20250114T153012Z-3_A_V1_ONE.svo",
                                       "20250114T153012Z-2_A_V1_TWO.svo",
                                       "20250114T153012Z_A_V1_ONE.svo",
                                       "20250114T153011Z_B_V2_EARLIER.svo",
                                   }));
    // The newest entry holds the third image. The bare name still holds image(1), so a later save
    // never replaces an earlier file.
    EXPECT_EQ(loadSvo(store.list().front().file), image(3));
    EXPECT_EQ(loadSvo(path("backups/20250114T153012Z_A_V1_ONE.svo")), image(1));
    EXPECT_EQ(store.list()[0].sequence, 3);
}

// Another program may take a name between the listing and the rename; here
// a link the listing does not count stands for it. It is skipped, not
// replaced or followed.
TEST_F(BackupStoreTest, ANameTakenMeanwhileIsSkipped) {
    // The link points outside the backup folder. A store that wrote through it would create
    // elsewhere.svo.
    std::filesystem::create_directory(path("backups"));
    std::filesystem::create_symlink("../elsewhere.svo", path("backups/20250114T153012Z_A_V1_S.svo"));
    BackupStore store(path("backups"));
    const BackupEntry saved = store.save(image(1), "S", "A", "V1", kTime);
    // The taken bare name pushes the save to the next free sequence, 2.
    EXPECT_EQ(saved.file.filename(), "20250114T153012Z-2_A_V1_S.svo");
    EXPECT_EQ(saved.sequence, 2);
    EXPECT_EQ(loadSvo(saved.file), image(1));
    EXPECT_TRUE(std::filesystem::is_symlink(path("backups/20250114T153012Z_A_V1_S.svo")));
    // The link is left as it was, and its target was never created, so the save neither followed
    // nor replaced it.
    EXPECT_FALSE(std::filesystem::exists(path("elsewhere.svo")));
}

// A raw name as the servo reports it, and the name part expected in the file name.
struct NameCase {
    std::string given;
    std::string safe;
};

class ServoName : public BackupStoreTest, public ::testing::WithParamInterface<NameCase> {};

// The name comes from the servo: whatever it holds, the backup lands in the
// folder, visible, under a name of bounded length that lists back.
TEST_P(ServoName, CannotChooseWhereTheBackupGoes) {
    // From these cases, '/', '_', space, '[', control bytes, NUL and each byte of a non-ASCII
    // letter each become '-'. A leading '.' also becomes '-', while '.', '+' and '-' elsewhere are
    // kept. For example, "../../etc" becomes "-.-..-etc".
    EXPECT_EQ(safeNamePart(GetParam().given), GetParam().safe);
    BackupStore store(path("backups"));
    const BackupEntry saved = store.save(image(1), GetParam().given, "A", "V010A03", kTime);
    EXPECT_EQ(saved.file.parent_path(), path("backups"));
    // The temporary folder's top level still holds only the backups folder, so no name escaped it.
    EXPECT_EQ(entries(), std::vector<std::string>{"backups"});
    const auto listed = store.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].servoName, GetParam().safe);
    EXPECT_EQ(listed[0].file, saved.file);
}

// The 40-character case shows the cut at 32 characters.
INSTANTIATE_TEST_SUITE_P(Names, ServoName,
                         ::testing::Values(NameCase{"DS3218", "DS3218"}, NameCase{"v1.2+x-y", "v1.2+x-y"},
                                           NameCase{"../../etc", "-.-..-etc"}, NameCase{"/etc/pw", "-etc-pw"},
                                           NameCase{".hidden", "-hidden"}, NameCase{"..", "-."},
                                           NameCase{"a\nb\x1b[31m", "a-b--31m"},
                                           NameCase{std::string("a\0b", 3), "a-b"},
                                           NameCase{"MY_SERVO", "MY-SERVO"}, NameCase{"two words", "two-words"},
                                           NameCase{"\xC3\xA9t\xC3\xA9", "--t--"},
                                           NameCase{std::string(40, 'x'), std::string(32, 'x')}));

// The family and the firmware pass through the same replacement, so '/', '_' and the newline each
// become '-'.
TEST_F(BackupStoreTest, FamilyAndFirmwareAreMadeSafeToo) {
    BackupStore store(path("backups"));
    const BackupEntry saved = store.save(image(1), "S", "A/B", "V_1\n", kTime);
    EXPECT_EQ(saved.file.filename(), "20250114T153012Z_A-B_V-1-_S.svo");
    EXPECT_EQ(store.list().front().family, "A-B");
    EXPECT_EQ(store.list().front().firmware, "V-1-");
}

// With no limit given, the store keeps 200 backups. Files that do not match the backup name
// pattern are neither counted nor deleted.
TEST_F(BackupStoreTest, KeepsTheNewest200AndTouchesNothingElse) {
    std::filesystem::create_directory(path("backups"));
    // Every old backup has the same contents; only its name matters for pruning.
    const std::vector<unsigned char> old(kParameterImageSize, 7);
    // 200 older backups, one a minute, and files that are not backups.
    for (int minute = 0; minute < 200; ++minute) {
        // The day digit is 1 + minute/60, and the minute field is minute%60, padded to two digits.
        // For example, minute 61 gives the second day at 00:01:00, so all 200 stamps differ.
        const std::string stamp = "2024010" + std::to_string(1 + minute / 60) + "T" +
                                  (minute % 60 < 10 ? "000" : "00") + std::to_string(minute % 60) + "00Z";
        writeBytes(path("backups") / (stamp + "_A_V1_OLD.svo"), old);
    }
    // Each name breaks the pattern in one way: a leading dot with an extra suffix, a ".bak"
    // ending, sequence -1, month 13, or an extra field.
    const std::vector<std::string> foreign = {"notes.txt", ".20240101T000000Z_A_V1_X.svo.ab12cd",
                                              "20240101T000000Z_A_V1_X.svo.bak", "20240101T000000Z-1_A_V1_X.svo",
                                              "20241301T000000Z_A_V1_X.svo", "20240101T000000Z_A_V1_X_Y.svo"};
    for (const auto& name : foreign) writeBytes(path("backups") / name, old);

    BackupStore store(path("backups"));
    // Only the 200 well-formed names are counted.
    EXPECT_EQ(store.list().size(), 200u);
    store.save(image(1), "NEW", "A", "V1", kTime);

    const auto listed = store.list();
    ASSERT_EQ(listed.size(), 200u);
    EXPECT_EQ(listed.front().servoName, "NEW");
    // The new save makes 201 backups, so the one made at minute 0 goes and the one at minute 1
    // becomes the oldest.
    EXPECT_EQ(listed.back().file.filename(), "20240101T000100Z_A_V1_OLD.svo");
    EXPECT_FALSE(std::filesystem::exists(path("backups/20240101T000000Z_A_V1_OLD.svo")));
    for (const auto& name : foreign) EXPECT_TRUE(std::filesystem::exists(path("backups") / name)) << name;
}

// A clock set back (a machine without a clock battery) must not make the
// backup just taken the first to go.
TEST_F(BackupStoreTest, TheBackupJustSavedIsNeverPruned) {
    // The second argument lowers the limit to 2.
    BackupStore store(path("backups"), 2);
    store.save(image(1), "A1", "A", "V1", kTime);
    store.save(image(2), "A2", "A", "V1", kTime + seconds(1));
    // A stamp at the epoch is older than both earlier backups, yet A1 is pruned instead of the
    // backup just made.
    const BackupEntry back = store.save(image(3), "BACK", "A", "V1", sys_days(year(1970) / January / 1));
    EXPECT_EQ(names(store.list()), (std::vector<std::string>{"20250114T153013Z_A_V1_A2.svo", back.file.filename()}));
    EXPECT_EQ(loadSvo(back.file), image(3));
}

// A file-size limit of 10 holds only while this object lives, so the next write fails with "File
// too large".
TEST_F(BackupStoreTest, AFailedSaveSaysWhyAndLeavesTheFolderAsItWas) {
    BackupStore store(path("backups"));
    store.save(image(1), "S", "A", "V1", kTime);
    const auto before = names(store.list());

    std::string message;
    {
        testing_support::FileSizeLimit limit(10);
        message = failureOf(store);
    }

    // The earlier save in the same second took the bare name, so the message names the -2 path
    // that the failed save would have used.
    EXPECT_EQ(message, "Backup failed: Cannot write file " +
                           (path("backups") / "20250114T153012Z-2_A_V010A03_S.svo").string() + ": File too large");
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(path("backups")))
        files.push_back(item.path().filename());
    // Only the earlier backup remains, so the folder listing matches list().
    EXPECT_EQ(files, before);  // no temporary file either
}

// Folder creation fails when a parent is a file. When the folder itself is a file, both save and
// list() throw.
TEST_F(BackupStoreTest, AFolderThatCannotBeMadeOrReadIsNamed) {
    writeBytes(path("file"), {1});
    BackupStore below(path("file") / "backups");
    EXPECT_EQ(failureOf(below),
              "Backup failed: cannot create folder " + (path("file") / "backups").string() + ": Not a directory");
    BackupStore inPlace(path("file"));
    EXPECT_EQ(failureOf(inPlace), "Backup failed: " + path("file").string() + " is not a folder");
    EXPECT_THROW(inPlace.list(), BackupError);

    // A missing folder lists as empty.
    BackupStore missing(path("missing"));
    EXPECT_TRUE(missing.list().empty());
    EXPECT_FALSE(std::filesystem::exists(path("missing")));  // listing makes nothing
}

// The folder follows the environment: XDG_DATA_HOME when it is an absolute
// path, else the home folder.
class DefaultFolder : public BackupStoreTest {
protected:
    // Records both variables before any test changes them, so TearDown can restore or remove each
    // one.
    void SetUp() override {
        BackupStoreTest::SetUp();
        for (const char* name : {"XDG_DATA_HOME", "HOME"})
            if (const char* value = std::getenv(name)) saved_[name] = value;
    }
    void TearDown() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            if (saved_.contains(name))
                ::setenv(name, saved_[name].c_str(), 1);
            else
                ::unsetenv(name);
        }
        BackupStoreTest::TearDown();
    }
    // A nullopt value removes the variable instead of setting it to empty.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::map<std::string, std::string> saved_;
};

// An unset, empty or relative XDG_DATA_HOME falls back to HOME/.local/share.
TEST_F(DefaultFolder, FromXdgDataHomeElseHome) {
    const std::string home = path("home").string(), data = path("data").string();
    const struct {
        std::optional<std::string> xdg;
        std::filesystem::path expected;
    } cases[] = {
        {data, path("data/servoprog/backups")},
        {std::nullopt, path("home/.local/share/servoprog/backups")},
        {"", path("home/.local/share/servoprog/backups")},
        {"relative/data", path("home/.local/share/servoprog/backups")},
    };
    set("HOME", home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        set("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(BackupStore::defaultFolder(), c.expected);
        // The default constructor uses the same folder that defaultFolder() returns.
        EXPECT_EQ(BackupStore().folder(), c.expected);
    }
}

// Constructing the store creates nothing; the first save creates each missing folder level.
TEST_F(DefaultFolder, IsMadeOnTheFirstSaveForTheUserAlone) {
    set("HOME", path("home").string());
    set("XDG_DATA_HOME", std::nullopt);
    std::filesystem::create_directory(path("home"));
    BackupStore store;
    EXPECT_FALSE(std::filesystem::exists(path("home/.local")));
    const BackupEntry saved = store.save(image(1), "S", "A", "V1", kTime);
    EXPECT_EQ(saved.file.parent_path(), path("home/.local/share/servoprog/backups"));
    for (const char* folder : {"home/.local", "home/.local/share", "home/.local/share/servoprog",
                               "home/.local/share/servoprog/backups"}) {
        struct stat info {};
        ASSERT_EQ(::stat(path(folder).c_str(), &info), 0) << folder;
        // Masking with 07777 keeps the setuid, setgid and sticky bits, so each level must be
        // exactly 0700.
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
}

}  // namespace
}  // namespace servoprog
