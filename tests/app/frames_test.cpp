// The window's look, pixel for pixel: servoprog-grab's scenes, each saved by
// the built tool in a home of its own, against the reference frames in
// frames/. Places, sizes, faces, colours and artwork all show in them; a
// change to any of them is a changed frame, to be looked at and, if meant,
// written anew (README.md says how).
#include "run_program.h"
#include "temp_dir.h"
#include "umockdev_preload.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using servoprog::testing_support::Outcome;
using servoprog::testing_support::runProgram;

struct Scene {
    const char* name;
    std::vector<std::string> options;  // servoprog-grab's, after the output file
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

QString qtPath(const std::filesystem::path& file) { return QString::fromStdString(file.string()); }
QImage frame(const std::filesystem::path& file) { return QImage(qtPath(file)).convertToFormat(QImage::Format_RGB32); }

const Scene kScenes[] = {
    {"window", {"--scene=window"}},
    {"servo", {"--emulate"}},
    {"update", {"--scene=update"}},
};

class WindowFrames : public servoprog::testing_support::TempDir, public ::testing::WithParamInterface<Scene> {
protected:
    // A fresh user (no settings, no recent folders, no backups) on the
    // offscreen platform, whose pixels no display server's settings change.
    // umockdev's empty test bed hides whatever HID devices the machine has,
    // so the scene without the virtual servo shows no adapter anywhere.
    Outcome grab(const std::filesystem::path& out) {
        const std::filesystem::path home = path("home");
        std::filesystem::create_directory(home);
        ::chmod(home.c_str(), 0700);
        for (const auto& [name, value] : {std::pair{"HOME", home}, {"XDG_CONFIG_HOME", home / "config"},
                                          {"XDG_DATA_HOME", home / "data"}, {"XDG_RUNTIME_DIR", home}})
            ::setenv(name, value.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        servoprog::testing_support::allowPreloadBeforeAsan();
        std::vector<std::string> args{"--", SERVOPROG_GRAB_PATH, out.string()};
        args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
        return runProgram("umockdev-run", args);
    }
};

TEST_P(WindowFrames, MatchTheReference) {
    const std::string scene = GetParam().name;
    const std::filesystem::path reference = std::filesystem::path(SERVOPROG_FRAMES) / (scene + ".png");
    const std::filesystem::path shown = std::filesystem::path(SERVOPROG_FRAMES_SHOWN) / (scene + ".png");
    std::filesystem::create_directories(shown.parent_path());
    const Outcome run = grab(shown);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    if (std::getenv("SERVOPROG_WRITE_FRAMES") != nullptr) {
        ASSERT_TRUE(frame(shown).save(qtPath(reference), "PNG", 0));
        GTEST_SKIP() << "wrote " << reference;
    }
    const QImage expected = frame(reference);
    const QImage actual = frame(shown);
    ASSERT_FALSE(expected.isNull()) << "no reference frame " << reference;
    ASSERT_FALSE(actual.isNull()) << "no frame in " << shown;
    ASSERT_EQ(actual.size(), expected.size()) << "scene " << scene << ": the frame in " << shown << " is "
                                              << actual.width() << "x" << actual.height();
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) differing += actual.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0) << "scene " << scene << ": " << differing << " of " << actual.width() * actual.height()
                            << " pixels differ from " << reference << "; the frame is in " << shown;
}

INSTANTIATE_TEST_SUITE_P(Scenes, WindowFrames, ::testing::ValuesIn(kScenes),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
