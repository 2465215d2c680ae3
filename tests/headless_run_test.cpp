// make run without a display, as a user runs it: the real headless runner, in a copy of the
// build's programs and data. Its standard output is the program's own output, then the
// screenshot's path, then the program's exit status; the screenshot lies where that line
// says and shows the program's picture; its standard error is the program's; its exit status
// is the program's, also when the program cannot start. And each other way a run can end,
// with stand-ins for the program: no window, no end, no screenshot, a status of its own, a
// copied build folder; and an X server that does not start.
#include "build_copy.h"
#include "field_listing.h"
#include "fixed_clock.h"
#include "fixed_scenes.h"
#include "frame_cases.h"
#include "frame_verdict.h"
#include "harness.h"
#include "make_run.h"

#include <X11/keysym.h>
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

// What the program meets in the run.
enum class Setting {
    quiet,        // the display and driver the runner sets up, with nothing to say on standard error
    driverSpeaks, // the same, the Vulkan loader telling on standard error which drivers it finds
    noGlx,        // an X server without GLX, where the program cannot start (a missing Vulkan driver
                  // would do on Debian 12; Debian 13's zink then hangs in glfwCreateWindow)
};

struct Case {
    const char* name;
    const char* program; // what make run is given as PROGRAM, or the runner as its argument; nullptr: none
    bool viaMake;        // through the Makefile's run target; otherwise the runner, started directly
    Setting setting;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

struct Said {
    std::string out;
    std::string err;
};

// What the program says started by itself in the copy, `extra` added to its environment, on a
// display like the runner's in `setting`; ended with Escape if its window opens.
Said startedAlone(const BuildCopy& build, const std::string& program, Setting setting,
                  const std::vector<std::string>& extra)
{
    std::vector<std::string> screens{"-screen", "0", "1920x1080x24"};
    if (setting == Setting::noGlx) screens.insert(screens.end(), {"-extension", "GLX"});
    const VirtualDisplay display(screens);
    std::vector<std::string> environment = programEnvironment(&display);
    environment.insert(environment.end(), extra.begin(), extra.end());
    Process alone(build.path() / program, build.path(), environment);
    const Window window = waitForWindow(display.connection(), alone);
    if (window != noWindow) holdKeyUntilExit(display.connection(), window, XK_Escape, alone);
    EXPECT_TRUE(alone.wait(60s)) << program << " started by itself did not end";
    return {alone.out(), alone.err()};
}

// The runner of the copy, started by make run as a user runs it, its build step left out
// (-o programs): what it would build is in the copy already. PROGRAM is given if `program` is.
Process makeRunOnCopy(const BuildCopy& build, const char* program, const std::vector<std::string>& environment)
{
    std::vector<std::string> arguments = {"-o", "programs", "BUILD=" + build.path().string()};
    if (program) arguments.push_back(std::string("PROGRAM=") + program);
    return makeRun(arguments, environment);
}

class HeadlessRun : public ::testing::TestWithParam<Case> {};

TEST_P(HeadlessRun, PrintsTheProgramsOutputThenTheScreenshotThenItsStatus)
{
    const Case& c = GetParam();
    const std::string program = c.program ? c.program : "cube_scene";
    const BuildCopy build;

    std::vector<std::string> environment = usersShellEnvironment();
    // What the program is given besides, in the run and when started by itself.
    std::vector<std::string> extra;
    const TempDir commands;
    if (c.setting == Setting::noGlx) {
        // The Xvfb the runner finds first on PATH, the real one without its GLX extension.
        putFirstOnPath(environment, commands, "Xvfb",
                       "#!/bin/sh\nexec '" + installedProgram("Xvfb").string() + "' \"$@\" -extension GLX\n");
        if (HasFatalFailure()) return;
    } else {
        // The programs' clocks stopped, so that the screenshot is the reference's frame; make,
        // its shell, the runner and Xvfb keep the true clock their timeouts count by.
        extra = frozenClock(inProcess::chosenClock, Timer::stopped);
        extra.emplace_back("FAKETIME_ONLY_CMDS=cube_scene,cube_field");
        if (c.setting == Setting::driverSpeaks) extra.emplace_back("VK_LOADER_DEBUG=driver");
    }
    environment.insert(environment.end(), extra.begin(), extra.end());

    SpawnOptions direct;
    if (c.program) direct.arguments = {c.program};
    Process run = c.viaMake ? makeRunOnCopy(build, c.program, environment)
                            : Process(build.path() / "headless_run", build.path(), environment, direct);
    const std::optional<int> status = run.wait(180s);
    const fs::path screenshot = build.path() / (program + ".png");

    if (c.setting == Setting::noGlx) {
        EXPECT_EQ(status, 1);
        const Said alone = startedAlone(build, program, Setting::noGlx, extra);
        EXPECT_NE(alone.out, "");
        EXPECT_EQ(run.out(), alone.out + program + " exit status: 1\n");
        EXPECT_EQ(run.err(), alone.err + program + " showed no window\n");
        EXPECT_FALSE(fs::exists(screenshot));
        return;
    }

    EXPECT_EQ(status, 0) << run.err();
    const std::string listing = program == "cube_field" ? listingAt(inProcess::chosenClock) : "";
    ASSERT_EQ(run.out(), listing + "screenshot: " + screenshot.string() + "\n" + program + " exit status: 0\n")
        << "stderr:\n"
        << run.err();
    if (c.setting == Setting::driverSpeaks) {
        const Said alone = startedAlone(build, program, c.setting, extra);
        EXPECT_NE(alone.err, "");
        EXPECT_EQ(run.err(), alone.err);
    } else {
        EXPECT_EQ(run.err(), "");
    }
    ASSERT_TRUE(fs::is_regular_file(screenshot)) << "no screenshot where the runner says";
    const FrameCase frame = stoppedClockFrame(program);
    expectMatchesReference(readPng(screenshot), readPng(referencePath(frame)), referencePath(frame).string());
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessRun,
                         ::testing::Values(Case{"CubeSceneByDefaultDriverSpeaking", nullptr, true,
                                                Setting::driverSpeaks},
                                           Case{"CubeField", "cube_field", true, Setting::quiet},
                                           Case{"CannotStartWithoutGlx", "cube_scene", false, Setting::noGlx}),
                         [](const auto& info) { return std::string(info.param.name); });

// What stands where the screenshot goes.
enum class InTheWay {
    nothing,
    folder,
    fullDisk, // a link to /dev/full, where every write fails as on a full disk
};

// Each way a headless run can end, through make run on a copy of the build, with a stand-in
// for cube_scene where the case needs one: a script put in its place, the real program kept
// beside it as cube_scene.real. Judged by the exact lines on each stream, in their order, and
// the exact status; "{dir}" in a line is the copy's folder.
struct Outcome {
    const char* name;
    const char* standIn; // the script in cube_scene's place; nullptr: the real program
    InTheWay screenshot; // what stands where the screenshot goes
    // The runner's waits for the window (HEADLESS_RUN_SHOW_MS) and for the end (HEADLESS_RUN_END_MS),
    // shortened where the case sits them out; nullptr: the runner's own.
    const char* showMs;
    const char* endMs;
    const char* out;
    const char* err;
    int status;       // the runner's, which make's line of a failed recipe names (make itself ends with 2)
    const char* xvfb; // a script first on PATH as Xvfb; nullptr: the real one
};

void PrintTo(const Outcome& c, std::ostream* out) { *out << c.name; }

class HeadlessRunOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(HeadlessRunOutcome, IsSaidOnItsStreamsInOrderAndInTheStatus)
{
    const Outcome& c = GetParam();
    const BuildCopy build;
    const fs::path program = build.path() / "cube_scene";
    if (c.standIn) {
        fs::rename(program, build.path() / "cube_scene.real");
        std::ofstream(program) << c.standIn;
        fs::permissions(program, openForAll);
    }
    const fs::path screenshot = build.path() / "cube_scene.png";
    if (c.screenshot == InTheWay::folder) fs::create_directory(screenshot);
    if (c.screenshot == InTheWay::fullDisk) fs::create_symlink("/dev/full", screenshot);

    std::vector<std::string> environment = usersShellEnvironment();
    const TempDir commands;
    if (c.xvfb) putFirstOnPath(environment, commands, "Xvfb", c.xvfb);
    if (HasFatalFailure()) return;
    if (c.showMs) environment.push_back(std::string("HEADLESS_RUN_SHOW_MS=") + c.showMs);
    if (c.endMs) environment.push_back(std::string("HEADLESS_RUN_END_MS=") + c.endMs);
    Process run = makeRunOnCopy(build, nullptr, environment);
    const std::optional<int> status = run.wait(180s);

    // make names the recipe that failed, with the runner's status, and ends with its own 2.
    const std::string madeErr = c.status == 0 ? "" : runRecipeFailed("$(BUILD)/headless_run", c.status);
    EXPECT_EQ(run.out(), filledIn(c.out, "{dir}", build.path().string()));
    EXPECT_EQ(run.err(), filledIn(c.err, "{dir}", build.path().string()) + madeErr);
    EXPECT_EQ(status, c.status == 0 ? 0 : 2);
}

// The build folder the runner was built in holds the real cube_scene, which shows its window:
// a runner that started the programs of that folder rather than those beside itself would
// save a screenshot where the copy's stand-in shows none.
const char* const startedBesideTheRunner = "#!/bin/sh\necho \"$0 started in $(pwd -P)\"\necho complaint >&2\nexit 4\n";
// It tells when it has heard the runner say it showed no window, and never ends.
const char* const neverShowsNorEnds =
    "#!/bin/sh\necho started\n"
    "until grep -qx 'cube_scene showed no window' /proc/$$/fd/2; do sleep 0.05; done\n"
    "echo heard it\nexec sleep 600\n";
// The real program, which shows its window and ends after Escape, its output put away since
// it may outlast the runner; then the script stays.
const char* const staysAfterEscape = "#!/bin/sh\n\"$0.real\" >/dev/null 2>&1\nexec sleep 600\n";
// An X server that ends at once, as one does that cannot make its socket in /tmp/.X11-unix.
const char* const xvfbEndsAtOnce = "#!/bin/sh\nexit 1\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessRunOutcome,
    ::testing::Values(
        Outcome{"NeverShowsAWindowNorEnds", neverShowsNorEnds, InTheWay::nothing, "1000", "3000", "started\nheard it\n",
                "cube_scene showed no window\ncube_scene did not exit\n", 1, nullptr},
        Outcome{"ShowsAWindowButStaysAfterEscape", staysAfterEscape, InTheWay::nothing, nullptr, "1000",
                "screenshot: {dir}/cube_scene.png\n", "cube_scene did not exit after Escape\n", 1, nullptr},
        Outcome{"ScreenshotWhereAFolderStands", nullptr, InTheWay::folder, nullptr, nullptr,
                "cube_scene exit status: 0\n", "could not save the screenshot as {dir}/cube_scene.png\n", 1, nullptr},
        Outcome{"ScreenshotOnAFullDisk", nullptr, InTheWay::fullDisk, nullptr, nullptr, "cube_scene exit status: 0\n",
                "could not save the screenshot as {dir}/cube_scene.png\n", 1, nullptr},
        Outcome{"EndsWithAStatusOfItsOwn", "#!/bin/sh\n\"$0.real\"\nexit 3\n", InTheWay::nothing, nullptr, nullptr,
                "screenshot: {dir}/cube_scene.png\ncube_scene exit status: 3\n", "", 3, nullptr},
        Outcome{"EndsAtOnceWithoutAWindow", "#!/bin/sh\nexit 0\n", InTheWay::nothing, nullptr, nullptr,
                "cube_scene exit status: 0\n", "cube_scene showed no window\n", 1, nullptr},
        Outcome{"CopiedBuildFolder", startedBesideTheRunner, InTheWay::nothing, nullptr, nullptr,
                "{dir}/cube_scene started in {dir}\ncube_scene exit status: 4\n",
                "complaint\ncube_scene showed no window\n", 4, nullptr},
        Outcome{"XvfbDoesNotStart", nullptr, InTheWay::nothing, nullptr, nullptr, "",
                "headless_run: Xvfb did not start\n", 1, xvfbEndsAtOnce}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
