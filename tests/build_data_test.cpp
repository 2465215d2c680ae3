// The data files the build puts beside the programs, which a user runs with (cd build &&
// ./cube_scene): the programs started there draw their pictures from them, the copies are
// the source tree's files, and an edit of any of those files reaches the build folder at the
// next build (tried on a copy of the source tree, which other tests read meanwhile).
#include "data_files.h"
#include "field_listing.h"
#include "fixed_clock.h"
#include "fixed_scenes.h"
#include "frame_cases.h"
#include "frame_verdict.h"
#include "harness.h"
#include "running_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace harness;
using namespace inProcess;
using namespace testSupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using ProgramInTheBuild = EachProgram;

// With the clocks stopped every frame is the whole-frame tests' reference of the light at
// time 0 (cube_field's of the chosen clock's field, which it also prints).
TEST_P(ProgramInTheBuild, RunsOnTheDataCopiedBesideIt)
{
    const std::string program = GetParam();
    for (const char* file : dataFiles)
        EXPECT_TRUE(readFile(buildDir() / file) == readFile(sourceDir() / file))
            << buildDir() / file << " is not the source tree's " << file << ": the build's copy is stale";

    workingDirectory = buildDir();
    const Window window = start(program, frozenClock(chosenClock, Timer::stopped), {}, FirstFrame::drawn);
    ASSERT_NE(window, noWindow);
    const FrameCase frame = stoppedClockFrame(program);
    const Image reference = readPng(referencePath(frame));
    expectMatchesReference(captureOnceShowing(display.connection(), window, reference), reference, frame.name);
    expectCleanEscape(window);
    EXPECT_TRUE(process().out() == (program == "cube_field" ? listingAt(chosenClock) : ""))
        << "printed:\n"
        << process().out().substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramInTheBuild, ::testing::Values("cube_scene", "cube_field"));

// The source tree as far as a build reads it: all but the repository and the build trees
// (the top's build* folders, and any folder that holds a CMakeCache.txt).
void copySourceTree(const fs::path& from, const fs::path& to, bool top = true)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        const fs::path target = to / name;
        if (entry.is_symlink()) {
            fs::copy_symlink(entry.path(), target);
        } else if (entry.is_directory()) {
            if (name == ".git" || (top && name.rfind("build", 0) == 0) || fs::exists(entry.path() / "CMakeCache.txt"))
                continue;
            copySourceTree(entry.path(), target, false);
        } else if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), target);
        }
    }
}

// CMake, the one that made this build, run in `directory`; fails the test with its output
// unless it ends with status 0.
void cmake(const fs::path& directory, const std::vector<std::string>& arguments)
{
    SpawnOptions options;
    options.arguments = arguments;
    Process run(BUILD_CMAKE_COMMAND, directory, programEnvironment(nullptr, Driver::noDisplay), options);
    const std::optional<int> status = run.wait(300s);
    std::string command = BUILD_CMAKE_COMMAND;
    for (const std::string& argument : arguments) command += " " + argument;
    EXPECT_EQ(status, 0) << command << "\nstandard output:\n" << run.out() << "\nstandard error:\n" << run.err();
}

// The copy of the source tree configured as lightly as the build allows (without the tests,
// and the copying of the data files needs nothing compiled or generated), its data target
// built; then each data file edited, with a later time than the copy the build made of it,
// and built again: each copy in the build folder is then the edited file, byte for byte.
TEST(BuildFolder, AnEditOfEachDataFileReachesTheNextBuild)
{
    const TempDir scratch;
    const fs::path source = scratch.path() / "source";
    const fs::path build = scratch.path() / "build";
    copySourceTree(sourceDir(), source);
    cmake(scratch.path(), {"-S", source.string(), "-B", build.string(), "-G", BUILD_CMAKE_GENERATOR,
                           std::string("-DCMAKE_MAKE_PROGRAM=") + BUILD_CMAKE_MAKE_PROGRAM, "-DBUILD_TESTS=OFF"});
    if (HasFailure()) return;
    const std::vector<std::string> buildData = {"--build", build.string(), "--target", "data"};
    cmake(scratch.path(), buildData);
    if (HasFailure()) return;
    for (const char* file : dataFiles)
        EXPECT_TRUE(readFile(build / file) == readFile(source / file)) << "the first build's copy of " << file;

    for (const char* file : dataFiles) {
        const std::string edited = readFile(source / file) + "\n// an edit of " + file + "\n";
        std::ofstream(source / file, std::ios::binary | std::ios::trunc) << edited;
        fs::last_write_time(source / file, fs::last_write_time(build / file) + 1s);
    }
    cmake(scratch.path(), buildData);
    for (const char* file : dataFiles)
        EXPECT_TRUE(readFile(build / file) == readFile(source / file)) << "the copy of the edited " << file;
}

// What a build of each configuration gives, as the README has it, on a copy of the source tree
// built as the README's CMake path builds it (the default target): without the tests,
// everything that make run and that path use, the programs beside their data files, the
// headless runner and the display probe; with the benchmarks added, the benchmarks. One build
// folder serves both, the second configure adding to the first, as a user's would. The runner
// then runs as make run runs it, on the programs that build made.
TEST(BuildFolder, EachConfigurationGivesWhatTheReadmeSays)
{
    struct Configuration {
        const char* option;
        std::vector<const char*> executables;
    };
    const Configuration configurations[] = {
        {"-DBUILD_TESTS=OFF", {"cube_scene", "cube_field", "headless_run", "display_probe"}},
        {"-DBUILD_BENCHMARKS=ON", {"cubes_bench", "bare", "floor_frames"}},
    };
    const TempDir scratch;
    const fs::path source = scratch.path() / "source";
    // Without symbolic links, as the runner finds its own folder.
    const fs::path build = fs::canonical(scratch.path()) / "build";
    copySourceTree(sourceDir(), source);
    for (const Configuration& configuration : configurations) {
        SCOPED_TRACE(configuration.option);
        cmake(scratch.path(), {"-S", source.string(), "-B", build.string(), "-G", BUILD_CMAKE_GENERATOR,
                               std::string("-DCMAKE_MAKE_PROGRAM=") + BUILD_CMAKE_MAKE_PROGRAM, configuration.option});
        if (HasFailure()) return;
        cmake(scratch.path(), {"--build", build.string(), "-j", "2"});
        if (HasFailure()) return;
        for (const char* executable : configuration.executables)
            EXPECT_EQ(access((build / executable).c_str(), X_OK), 0) << executable << " was not built";
    }
    for (const char* file : dataFiles)
        EXPECT_TRUE(readFile(build / file) == readFile(source / file)) << file << " is not beside the programs";

    Process run(build / "headless_run", build, programEnvironment(nullptr, Driver::noDisplay));
    EXPECT_EQ(run.wait(120s), 0) << run.err();
    EXPECT_EQ(run.out(), "screenshot: " + (build / "cube_scene.png").string() + "\ncube_scene exit status: 0\n");
}

} // namespace
