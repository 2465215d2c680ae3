// make run without a display, as a user runs it: the real headless runner, in a copy of the
// build's programs and data. Its standard output is the program's own output, then the
// screenshot's path, then the program's exit status; the screenshot lies where that line
// says and shows the program's picture; its standard error is the program's; its exit status
// is the program's, also when the program cannot start.
#include "build_copy.h"
#include "field_listing.h"
#include "fixed_clock.h"
#include "fixed_scenes.h"
#include "frame_cases.h"
#include "frame_verdict.h"
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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

class HeadlessRun : public ::testing::TestWithParam<Case> {};

TEST_P(HeadlessRun, PrintsTheProgramsOutputThenTheScreenshotThenItsStatus)
{
    const Case& c = GetParam();
    const std::string program = c.program ? c.program : "cube_scene";
    const BuildCopy build;

    // As a user's shell passes it on: no display, nothing of make's own or of the variables
    // this make run is given.
    std::vector<std::string> environment = without(programEnvironment(nullptr, Driver::noDisplay),
                                                   {"MAKEFLAGS=", "MFLAGS=", "MAKELEVEL=", "MAKEFILES=",
                                                    "GNUMAKEFLAGS=", "BUILD=", "PROGRAM=", "VK_LOADER_DEBUG="});
    // What the program is given besides, in the run and when started by itself.
    std::vector<std::string> extra;
    const TempDir commands;
    if (c.setting == Setting::noGlx) {
        // The Xvfb the runner finds first on PATH, the real one without its GLX extension.
        commands.write("Xvfb", "#!/bin/sh\nexec '" + installedProgram("Xvfb").string() + "' \"$@\" -extension GLX\n");
        fs::permissions(commands.path() / "Xvfb", openForAll);
        const auto path = std::find_if(environment.begin(), environment.end(),
                                       [](const std::string& e) { return e.rfind("PATH=", 0) == 0; });
        ASSERT_NE(path, environment.end());
        *path = "PATH=" + commands.path().string() + ":" + path->substr(5);
    } else {
        // The programs' clocks stopped, so that the screenshot is the reference's frame; make,
        // its shell, the runner and Xvfb keep the true clock their timeouts count by.
        extra = frozenClock(inProcess::chosenClock, Timer::stopped);
        extra.emplace_back("FAKETIME_ONLY_CMDS=cube_scene,cube_field");
        if (c.setting == Setting::driverSpeaks) extra.emplace_back("VK_LOADER_DEBUG=driver");
    }
    environment.insert(environment.end(), extra.begin(), extra.end());

    SpawnOptions options;
    fs::path started = build.path() / "headless_run";
    fs::path workDir = build.path();
    if (c.viaMake) {
        started = installedProgram("make");
        ASSERT_FALSE(started.empty()) << "no make on PATH";
        workDir = sourceDir();
        // Its build step left out (-o programs): what it would build is in the copy already.
        options.arguments = {"-s", "-o", "programs", "run", "BUILD=" + build.path().string()};
        if (c.program) options.arguments.push_back(std::string("PROGRAM=") + c.program);
    } else if (c.program) {
        options.arguments = {c.program};
    }
    Process run(started, workDir, environment, options);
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

} // namespace
