// make run on a user's display, through the script it uses: the program's output reaches the
// user unchanged, a program that cannot start there is followed by one line on standard error
// that fits the reason (a display that is gone, one without OpenGL 4.6), and SOFTWARE=1 draws
// there with nothing on standard error, also when the environment has no runtime folder.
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
using namespace std::chrono_literals;

namespace {

struct Case {
    const char* name;
    const char* program;
    Driver driver;    // zink, or Mesa's default driver, which stops at OpenGL 4.5
    bool displayGone; // DISPLAY names a display that no X server serves
    bool software;    // make run SOFTWARE=1
    const char* hint; // what standard error says after "make run: the display :N "; nullptr: the program runs
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// A display number no server has now: neither its socket nor its lock file exists. Far above
// the numbers Xvfb -displayfd hands out, which start at the lowest free one, so that other
// tests' servers do not take it meanwhile (a stopped server's number would be reused).
std::string displayNoServerHas()
{
    for (int number = 60000;; ++number) {
        std::string display = ":" + std::to_string(number);
        if (!std::filesystem::exists(serverSocket(display)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            return display;
    }
}

class RunOnDisplay : public ::testing::TestWithParam<Case> {};

TEST_P(RunOnDisplay, PassesTheOutputOnAndSaysWhatFits)
{
    const Case& c = GetParam();
    VirtualDisplay display;
    const std::string displayName = c.displayGone ? displayNoServerHas() : display.name();

    std::vector<std::string> environment = programEnvironment(&display, c.driver);
    const auto named = [](const char* prefix) {
        return [prefix](const std::string& e) { return e.rfind(prefix, 0) == 0; };
    };
    environment.erase(std::remove_if(environment.begin(), environment.end(), named("DISPLAY=")), environment.end());
    environment.push_back("DISPLAY=" + displayName);
    if (c.software) {
        environment.erase(std::remove_if(environment.begin(), environment.end(), named("XDG_RUNTIME_DIR=")),
                          environment.end());
        environment.emplace_back("SOFTWARE=1");
    }
    // As make runs it: bash, the script, the build directory and the program.
    const TempDir work;
    SpawnOptions script;
    script.arguments = {(sourceDir() / "scripts" / "run-on-display.sh").string(),
                        programPath(c.program).parent_path().string(), c.program};
    Process run(installedProgram("bash"), work.path(), environment, script);

    if (!c.hint) {
        const Window window = waitForWindow(display.connection(), run);
        ASSERT_NE(window, noWindow) << "stdout:\n" << run.out().substr(0, 2000) << "\nstderr:\n" << run.err();
        EXPECT_EQ(holdKeyUntilExit(display.connection(), window, XK_Escape, run), 0);
        const std::string out = run.out();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::string(c.program) == "cube_field" ? 5001 : 0);
        EXPECT_EQ(run.err(), "");
        return;
    }

    EXPECT_EQ(run.wait(60s), 1);
    EXPECT_EQ(run.err(), "make run: the display " + displayName + " " + c.hint + "\n");
    // The program's own line, as it prints it when started by itself.
    Process alone(programPath(c.program), work.path(), environment);
    EXPECT_EQ(alone.wait(60s), 1);
    EXPECT_EQ(run.out(), alone.out());
    EXPECT_NE(run.out(), "");
}

const char* const cannotBeOpened = "cannot be opened; without DISPLAY (make run DISPLAY=) cube_scene runs headless";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunOnDisplay,
    ::testing::Values(Case{"DisplayGone", "cube_scene", Driver::zink, true, false, cannotBeOpened},
                      Case{"DisplayGoneWithSoftware", "cube_scene", Driver::zink, true, true, cannotBeOpened},
                      Case{"NoOpenGl46", "cube_scene", Driver::mesaDefault, false, false,
                           "offers no OpenGL 4.6 core context; try: make run SOFTWARE=1"},
                      Case{"NoOpenGl46WithSoftwareAndNoRuntimeFolder", "cube_scene", Driver::mesaDefault, false, true,
                           nullptr},
                      Case{"ListingWithSoftwareAndNoRuntimeFolder", "cube_field", Driver::mesaDefault, false, true,
                           nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
