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

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace harness;
using namespace testSupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct Case {
    const char* name;
    const char* program; // what make run is given as PROGRAM; nullptr: none, and cube_scene runs
    bool viaMake;        // through the Makefile's run target; otherwise the runner, started directly
    bool vulkanGone;     // the software driver's Vulkan half finds no driver, and the program cannot start
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The environment without the entries that start with any of `prefixes`.
std::vector<std::string> without(std::vector<std::string> environment, const std::vector<std::string>& prefixes)
{
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&prefixes](const std::string& entry) {
                                         return std::any_of(prefixes.begin(), prefixes.end(), [&entry](const std::string& p) {
                                             return entry.rfind(p, 0) == 0;
                                         });
                                     }),
                      environment.end());
    return environment;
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
                                                   {"MAKEFLAGS=", "MFLAGS=", "MAKELEVEL=", "MAKEFILES=", "GNUMAKEFLAGS=",
                                                    "BUILD=", "PROGRAM="});
    if (c.vulkanGone) {
        environment.emplace_back("VK_DRIVER_FILES=/nonexistent/icd.json");
    } else {
        // The programs' clocks stopped, so that the screenshot is the reference's frame; make,
        // its shell, the runner and Xvfb keep the true clock their timeouts count by.
        const std::vector<std::string> clock = frozenClock(inProcess::chosenClock, Timer::stopped);
        environment.insert(environment.end(), clock.begin(), clock.end());
        environment.emplace_back("FAKETIME_ONLY_CMDS=cube_scene,cube_field");
    }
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
    } else {
        options.arguments = {program};
    }
    Process run(started, workDir, environment, options);
    const std::optional<int> status = run.wait(180s);
    const fs::path screenshot = build.path() / (program + ".png");

    if (c.vulkanGone) {
        EXPECT_EQ(status, 1);
        // The program's own lines, each on its stream, as it prints them when started by itself.
        const VirtualDisplay display;
        std::vector<std::string> direct = programEnvironment(&display);
        direct.emplace_back("VK_DRIVER_FILES=/nonexistent/icd.json");
        Process alone(build.path() / program, build.path(), direct);
        EXPECT_EQ(alone.wait(60s), 1);
        EXPECT_NE(alone.out(), "");
        EXPECT_EQ(run.out(), alone.out() + program + " exit status: 1\n");
        EXPECT_EQ(run.err(), alone.err() + program + " showed no window\n");
        EXPECT_FALSE(fs::exists(screenshot));
        return;
    }

    EXPECT_EQ(status, 0) << run.err();
    const std::string listing = program == "cube_field" ? listingAt(inProcess::chosenClock) : "";
    ASSERT_EQ(run.out(), listing + "screenshot: " + screenshot.string() + "\n" + program + " exit status: 0\n")
        << "stderr:\n"
        << run.err();
    EXPECT_EQ(run.err(), "");
    ASSERT_TRUE(fs::is_regular_file(screenshot)) << "no screenshot where the runner says";
    const FrameCase frame = stoppedClockFrame(program);
    expectMatchesReference(readPng(screenshot), readPng(referencePath(frame)), referencePath(frame).string());
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessRun,
                         ::testing::Values(Case{"CubeSceneByDefault", nullptr, true, false},
                                           Case{"CubeField", "cube_field", true, false},
                                           Case{"CannotStart", "cube_scene", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
