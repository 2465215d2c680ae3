// The data files the build puts beside the programs, which a user runs with (cd build &&
// ./cube_scene): the programs started there draw their pictures from them, the copies are
// the source tree's files, and an edit of any of those files reaches the build folder at the
// next build (tried on a copy of the source tree, which other tests read meanwhile). make run
// in a new build folder builds what its run needs and runs it.
#include "data_files.h"
#include "field_listing.h"
#include "fixed_clock.h"
#include "fixed_scenes.h"
#include "frame_cases.h"
#include "frame_verdict.h"
#include "harness.h"
#include "make_run.h"
#include "running_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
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
// built; then each data file edited in turn, with a later time than the copy the build made
// of it, and built again: each copy in the build folder is then its file as it is now, byte
// for byte, so that each copy follows its own file.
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

    for (const char* edited : dataFiles) {
        SCOPED_TRACE(std::string("edited: ") + edited);
        const std::string content = readFile(source / edited) + "\n// an edit of " + edited + "\n";
        std::ofstream(source / edited, std::ios::binary | std::ios::trunc) << content;
        fs::last_write_time(source / edited, fs::last_write_time(build / edited) + 1s);
        cmake(scratch.path(), buildData);
        for (const char* file : dataFiles)
            EXPECT_TRUE(readFile(build / file) == readFile(source / file)) << "the copy of " << file;
        // Older than its copy again, so that at the next build only the next edit is newer than
        // the copy the build made of it.
        fs::last_write_time(source / edited, fs::last_write_time(build / edited) - 1s);
    }
}

// What a build of each configuration gives, as the README and the Makefile have it, on a copy
// of the source tree: without the tests, what each build of make run (the program and the
// headless runner), of make (the target `programs`) and of the README's CMake path (the
// default target) uses, the programs beside their data files, the headless runner and the
// display probe; with the benchmarks added, what make bench builds (`cubes_bench`) and the
// default target, the benchmarks and what they run. One build folder serves all, each
// configure adding to the one before, as a user's would; before each build what it must give
// is removed, so that the build shows it makes each itself. The runner then runs as make run
// runs it, on the programs that build made.
TEST(BuildFolder, EachConfigurationGivesWhatTheReadmeSays)
{
    struct Build {
        const char* command;              // what it stands for
        const char* option;               // configured with it first, if any
        std::vector<std::string> targets; // none: the default target
        std::vector<const char*> gives;   // besides the data files
    };
    const std::vector<const char*> programs = {"cube_scene", "cube_field", "headless_run", "display_probe"};
    const std::vector<const char*> benchmarks = {"cubes_bench", "bare",       "floor_frames",
                                                 "cube_scene",  "cube_field", "bench/libswap_probe.so"};
    const Build builds[] = {
        {"make run", "-DBUILD_TESTS=OFF", {"cube_scene", "headless_run"}, {"cube_scene", "headless_run"}},
        {"make run PROGRAM=cube_field", nullptr, {"cube_field", "headless_run"}, {"cube_field", "headless_run"}},
        {"make", nullptr, {"programs"}, programs},
        {"the README's CMake path", nullptr, {}, programs},
        {"make bench", "-DBUILD_BENCHMARKS=ON", {"cubes_bench"}, benchmarks},
        {"the README's CMake path with the benchmarks", nullptr, {}, benchmarks},
    };
    const TempDir scratch;
    const fs::path source = scratch.path() / "source";
    // Without symbolic links, as the runner finds its own folder.
    const fs::path build = fs::canonical(scratch.path()) / "build";
    copySourceTree(sourceDir(), source);
    for (const Build& step : builds) {
        SCOPED_TRACE(step.command);
        if (step.option) {
            cmake(scratch.path(), {"-S", source.string(), "-B", build.string(), "-G", BUILD_CMAKE_GENERATOR,
                                   std::string("-DCMAKE_MAKE_PROGRAM=") + BUILD_CMAKE_MAKE_PROGRAM, step.option});
            if (HasFailure()) return;
        }
        for (const char* file : step.gives) fs::remove(build / file);
        for (const char* file : dataFiles) fs::remove(build / file);
        std::vector<std::string> arguments = {"--build", build.string(), "-j", "2"};
        if (!step.targets.empty()) arguments.emplace_back("--target");
        arguments.insert(arguments.end(), step.targets.begin(), step.targets.end());
        cmake(scratch.path(), arguments);
        if (HasFailure()) return;
        for (const char* file : step.gives) EXPECT_TRUE(fs::exists(build / file)) << file << " was not built";
        for (const char* file : dataFiles)
            EXPECT_TRUE(readFile(build / file) == readFile(source / file)) << file << " is not beside the programs";
    }

    Process run(build / "headless_run", build, programEnvironment(nullptr, Driver::noDisplay));
    EXPECT_EQ(run.wait(120s), 0) << run.err();
    EXPECT_EQ(run.out(), "screenshot: " + (build / "cube_scene.png").string() + "\ncube_scene exit status: 0\n");
}

// make run in a build folder it makes, as in a new clone: it builds what its run needs, the
// program with its data beside it and the runner (headless), or the probe (SOFTWARE=1), then
// runs it. On a display where the program cannot start, so that the run ends by itself.
struct FirstRun {
    const char* name;
    std::vector<std::string> screens;   // Xvfb's arguments for the display DISPLAY names
    std::vector<std::string> arguments; // make run's besides BUILD
    const char* outEnd;                 // how standard output ends, after CMake's lines; "{dir}": the build folder
    const char* err;                    // all of standard error but make's line; "{display}": DISPLAY
    int status; // the runner's, or on a display the script's, which make's line names (make ends with 2)
};

void PrintTo(const FirstRun& r, std::ostream* out) { *out << r.name; }

class MakeRunInANewBuildFolder : public ::testing::TestWithParam<FirstRun> {};

TEST_P(MakeRunInANewBuildFolder, BuildsWhatItsRunNeedsAndRunsIt)
{
    const FirstRun& r = GetParam();
    const VirtualDisplay display(r.screens);
    const TempDir scratch;
    // Without symbolic links, as the runner finds its own folder.
    const fs::path build = fs::canonical(scratch.path()) / "build";
    std::vector<std::string> environment = usersShellEnvironment();
    environment.push_back("DISPLAY=" + display.name());
    // Its step that installs packages left out: no test installs any, and those of the tests,
    // which make test installed, hold make run's.
    std::vector<std::string> arguments = {"BUILD=" + build.string(), "JOBS=2", "deps=true"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    Process run = makeRun(arguments, environment);
    const std::optional<int> status = run.wait(240s);

    const std::string outEnd = filledIn(r.outEnd, "{dir}", build.string());
    const std::string out = run.out();
    EXPECT_TRUE(out.size() >= outEnd.size() && out.compare(out.size() - outEnd.size(), outEnd.size(), outEnd) == 0)
        << "standard output does not end with:\n"
        << outEnd << "standard output:\n"
        << out;
    const std::string madeErr = r.status == 0 ? "" : runRecipeFailed("bash scripts/run-on-display.sh", r.status);
    EXPECT_EQ(run.err(), filledIn(r.err, "{display}", display.name()) + madeErr);
    EXPECT_EQ(status, r.status == 0 ? 0 : 2);
    for (const char* file : dataFiles)
        EXPECT_TRUE(readFile(build / file) == readFile(sourceDir() / file)) << file << " is not beside the programs";
}

const char* const noGlxLine =
    "could not create a window with an OpenGL 4.6 core context: GLX: GLX extension not found\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, MakeRunInANewBuildFolder,
    ::testing::Values(
        // What the hints say: DISPLAY= on make's command line, DISPLAY naming a display.
        FirstRun{"HeadlessAsTheHintsSay",
                 {"-screen", "0", "1920x1080x24"},
                 {"DISPLAY="},
                 "screenshot: {dir}/cube_scene.png\ncube_scene exit status: 0\n",
                 "",
                 0},
        FirstRun{"OnADisplayWithoutOpenGl46",
                 {"-screen", "0", "1920x1080x24", "-extension", "GLX"},
                 {},
                 noGlxLine,
                 "make run: the display {display} offers no OpenGL 4.6 core context; try: make run SOFTWARE=1\n",
                 1},
        // The probe's warning, and no hint of SOFTWARE=1, which the run has.
        FirstRun{"SoftwareCubeFieldOnXineramaWithoutOpenGl",
                 {"-screen", "0", "1920x1080x24", "-screen", "1", "1920x1080x24", "+xinerama", "-extension", "GLX"},
                 {"SOFTWARE=1", "PROGRAM=cube_field"},
                 noGlxLine,
                 "make run: the display {display} joins 2 X screens with Xinerama, where Mesa's software driver shows "
                 "no frame; use a display of depth 24 without Xinerama, or without DISPLAY (make run DISPLAY=) "
                 "cube_field runs headless\n",
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
