// make run on a user's display, through the script it uses, on a copy of the build's programs
// and data: the program's output reaches the user unchanged and as it comes, and its exit
// status is the run's; a program that cannot start there is followed by one line on standard
// error that fits the reason (a display that is gone, one without OpenGL 4.6); SOFTWARE=1
// draws there with nothing on standard error, also when the environment has no runtime folder
// (it makes one, closed to others), and first says so where the software driver shows no
// frame (a depth other than 24 before Mesa 25, Xinerama), judged by the screen that DISPLAY
// names, and nowhere else (one screen of several monitors). The run's scratch folder is gone
// however it ends: the next run removes one that a killed run left, and leaves alone the
// folder of a run still going.
#include "build_copy.h"
#include "harness.h"
#include "make_run.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros (None, Bool, Status) would otherwise rewrite.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

using namespace harness;
using namespace testSupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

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

// The user's environment on `displayName`: the display's variables for `driver`, and with
// `software`, make run's SOFTWARE=1 and no runtime folder.
std::vector<std::string> userEnvironment(const VirtualDisplay& display, Driver driver, const std::string& displayName,
                                         bool software)
{
    std::vector<std::string> environment = without(programEnvironment(&display, driver), {"DISPLAY="});
    environment.push_back("DISPLAY=" + displayName);
    if (software) {
        environment = without(std::move(environment), {"XDG_RUNTIME_DIR="});
        environment.emplace_back("SOFTWARE=1");
    }
    return environment;
}

enum class Group { ours, own };

// As make runs it: bash, the script, the build directory and the program. In a process group
// of its own when the test is to signal the whole run, as a terminal does, and as a terminal
// starts it, with Ctrl-C's signal heeded even if this test was started with it ignored.
Process startScript(const fs::path& build, const char* program, const std::vector<std::string>& environment,
                    Group group = Group::ours)
{
    SpawnOptions script;
    script.arguments = {(sourceDir() / "scripts" / "run-on-display.sh").string(), build.string(), program};
    fs::path started = installedProgram("bash");
    if (group == Group::own) {
        script.arguments.insert(script.arguments.begin(), {"env", "--default-signal=INT", started.string()});
        started = installedProgram("setsid");
    }
    return Process(started, build, environment, script);
}

// The runs' scratch folders in the build directory.
std::set<fs::path> scratchFolders(const BuildCopy& build)
{
    std::set<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(build.path()))
        if (entry.path().filename().string().rfind("run-on-display.", 0) == 0) folders.insert(entry.path());
    return folders;
}

// Whether every process of the group has ended, and so let go of its files; false if some
// still runs at the end of the time.
bool groupEnds(pid_t group)
{
    return waitUntil(60s, 20ms, [group] {
        std::error_code ignored;
        for (const pid_t pid : processIds()) {
            // Field 5 of proc(5), the process group. A zombie has closed its files, but the first
            // thread of a process shows as one while the others, which share them, still end.
            const ProcessStat stat = processStat(pid);
            if (stat.fields.size() <= 2 || stat.fields[2] != std::to_string(group)) continue;
            const fs::directory_iterator threads("/proc/" + std::to_string(pid) + "/task", ignored);
            if (stat.fields[0] != "Z" || std::distance(threads, fs::directory_iterator()) > 1) return false;
        }
        return true;
    });
}

std::string linesOfText(const std::set<fs::path>& folders)
{
    std::string text;
    for (const fs::path& folder : folders) text += folder.filename().string() + "\n";
    return text;
}

struct Case {
    const char* name;
    const char* program;
    Driver driver;    // zink, or Mesa's default driver, which stops at OpenGL 4.5
    bool displayGone; // DISPLAY names a display that no X server serves
    bool software;    // make run SOFTWARE=1
    const char* hint; // what standard error says after "make run: the display :N "; nullptr: the program runs
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class RunOnDisplay : public ::testing::TestWithParam<Case> {};

TEST_P(RunOnDisplay, PassesTheOutputOnAndSaysWhatFits)
{
    const Case& c = GetParam();
    VirtualDisplay display;
    const BuildCopy build;
    const std::string displayName = c.displayGone ? displayNoServerHas() : display.name();
    const std::vector<std::string> environment = userEnvironment(display, c.driver, displayName, c.software);
    Process run = startScript(build.path(), c.program, environment);

    if (!c.hint) {
        const Window window = waitForWindow(display.connection(), run);
        ASSERT_NE(window, noWindow) << "stdout:\n" << run.out().substr(0, 2000) << "\nstderr:\n" << run.err();
        const auto lines = [&run] {
            const std::string out = run.out();
            return std::count(out.begin(), out.end(), '\n');
        };
        const long listed = std::string(c.program) == "cube_field" ? 5001 : 0;
        // As it comes: cube_field's listing, which it prints before its first frame, while it runs.
        EXPECT_TRUE(waitUntil(60s, 20ms, [&] { return lines() == listed; })) << lines() << " lines while it runs";
        EXPECT_EQ(holdKeyUntilExit(display.connection(), window, XK_Escape, run), 0);
        EXPECT_EQ(lines(), listed);
        EXPECT_EQ(run.err(), "");
    } else {
        EXPECT_EQ(run.wait(60s), 1);
        EXPECT_EQ(run.err(), "make run: the display " + displayName + " " + c.hint + "\n");
        // The program's own line, as it prints it when started by itself.
        Process alone(build.path() / c.program, build.path(), environment);
        EXPECT_EQ(alone.wait(60s), 1);
        EXPECT_EQ(run.out(), alone.out());
        EXPECT_NE(run.out(), "");
    }
    EXPECT_EQ(linesOfText(scratchFolders(build)), "") << "left behind";
}

const char* const cannotBeOpened = "cannot be opened; without DISPLAY (make run DISPLAY=) cube_scene runs headless";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunOnDisplay,
    ::testing::Values(
        Case{"DisplayGone", "cube_scene", Driver::zink, true, false, cannotBeOpened},
        Case{"DisplayGoneWithSoftware", "cube_scene", Driver::zink, true, true, cannotBeOpened},
        Case{"NoOpenGl46", "cube_scene", Driver::mesaDefault, false, false,
             "offers no OpenGL 4.6 core context; try: make run SOFTWARE=1"},
        Case{"NoOpenGl46WithSoftwareAndNoRuntimeFolder", "cube_scene", Driver::mesaDefault, false, true, nullptr},
        Case{"ListingWithSoftwareAndNoRuntimeFolder", "cube_field", Driver::mesaDefault, false, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// make run SOFTWARE=1's line on standard error before cube_scene starts on `displayName`,
// where the software driver shows no frame: `what` says why.
std::string softwareWarning(const std::string& displayName, const std::string& what)
{
    return "make run: the display " + displayName + " " + what +
           ", where Mesa's software driver shows no frame; use a display of depth 24 without Xinerama, or without "
           "DISPLAY (make run DISPLAY=) cube_scene runs headless\n";
}

// A display where the software driver shows no frame: Xvfb's screens, what the line on
// standard error says of the display, and whether Mesa 25's driver draws there all the same.
struct Unserved {
    const char* name;
    std::vector<std::string> screens;
    const char* what;
    bool servedByMesa25;
};

// Whether the installed software driver is Mesa 25 or later, as Debian's package says.
bool mesa25OrLater()
{
    return std::system("v=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri) && dpkg --compare-versions \"$v\" ge 25") ==
           0;
}

void PrintTo(const Unserved& u, std::ostream* out) { *out << u.name; }

class SoftwareOnDisplay : public ::testing::TestWithParam<Unserved> {};

// The line comes first, and the program starts all the same. How it fares is the driver's
// affair: under Xinerama its first frame fails with an X error; at depth 16 Mesa 22's fails so
// at once, or runs on with its frames unseen, where Mesa 25's draws, and nothing is said.
TEST_P(SoftwareOnDisplay, SaysWhereTheDriverShowsNoFrameThenStartsTheProgram)
{
    const Unserved& u = GetParam();
    VirtualDisplay display(u.screens);
    const BuildCopy build;
    Process run =
        startScript(build.path(), "cube_scene", userEnvironment(display, Driver::mesaDefault, display.name(), true));
    if (u.servedByMesa25 && mesa25OrLater()) {
        const Window window = waitForWindow(display.connection(), run);
        ASSERT_NE(window, noWindow) << run.out() << run.err();
        EXPECT_TRUE(waitForDrawnFrame(display.connection(), window, run)) << "no frame drawn";
        EXPECT_EQ(holdKeyUntilExit(display.connection(), window, XK_Escape, run), 0);
        EXPECT_EQ(run.err().find("make run: "), std::string::npos) << run.err();
        EXPECT_EQ(linesOfText(scratchFolders(build)), "") << "left behind";
        return;
    }
    const std::string said = softwareWarning(display.name(), u.what);

    const Window window = waitForWindow(display.connection(), run);
    if (window != noWindow) {
        EXPECT_EQ(run.err().substr(0, said.size()), said) << "not said while the program runs";
        holdKeyUntilExit(display.connection(), window, XK_Escape, run);
    }
    const std::optional<int> status = run.wait(60s);
    ASSERT_TRUE(status) << "did not end";
    EXPECT_EQ(run.err().substr(0, said.size()), said);
    EXPECT_TRUE(window != noWindow || (status == 1 && run.out().rfind("X error: ", 0) == 0))
        << "cube_scene did not start; status " << status.value_or(-1) << ", stdout:\n"
        << run.out();
    EXPECT_EQ(linesOfText(scratchFolders(build)), "") << "left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Displays, SoftwareOnDisplay,
    ::testing::Values(Unserved{"Depth16", {"-screen", "0", "1920x1080x16"}, "has a depth of 16", true},
                      Unserved{"Xinerama",
                               {"-screen", "0", "1920x1080x24", "-screen", "1", "1920x1080x24", "+xinerama"},
                               "joins 2 X screens with Xinerama",
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets RandR monitors of these widths side by side on the display's first screen, as a desktop
// of several monitors on one X screen has them, besides the monitor of the screen's output.
// They last as long as the connection.
void addMonitors(Display* x, const std::vector<int>& widths)
{
    int left = 0;
    for (const int width : widths) {
        XRRMonitorInfo* monitor = XRRAllocateMonitor(x, 0);
        monitor->name = XInternAtom(x, ("at" + std::to_string(left)).c_str(), False);
        monitor->x = left;
        monitor->width = width;
        monitor->height = DisplayHeight(x, 0);
        monitor->mwidth = 300;
        monitor->mheight = 300;
        XRRSetMonitor(x, RootWindow(x, 0), monitor);
        XRRFreeMonitors(monitor);
        left += width;
    }
    XSync(x, False);
}

// A display as make run SOFTWARE=1 judges it: the depth of the screen DISPLAY names, the X
// screens Xinerama joins, and the software driver's version as Debian's package says it.
struct Judged {
    const char* name;
    std::vector<int> depths;   // of Xvfb's screens, 0, 1, ...
    bool xinerama;             // joining them
    const char* screen;        // what DISPLAY names after the display's number: "" or ".1"
    std::vector<int> monitors; // widths of RandR monitors set on the first screen besides its output's
    const char* mesa;          // libgl1-mesa-dri's version
    const char* what;          // what the line says of the display; nullptr: no line
};

void PrintTo(const Judged& j, std::ostream* out) { *out << j.name; }

class SoftwareDisplayCheck : public ::testing::TestWithParam<Judged> {};

// The real probe on the display, the real script, a stand-in for dpkg-query's answer and one for
// the program, which shows that the program starts after the line, with a runtime folder that
// only its user may enter (there is none in the environment), and that its status is the run's.
TEST_P(SoftwareDisplayCheck, WarnsWhereTheDriverShowsNoFrameAndNowhereElse)
{
    const Judged& j = GetParam();
    std::vector<std::string> screens;
    for (std::size_t i = 0; i < j.depths.size(); ++i)
        screens.insert(screens.end(), {"-screen", std::to_string(i), "1920x1080x" + std::to_string(j.depths[i])});
    if (j.xinerama) screens.emplace_back("+xinerama");
    VirtualDisplay display(screens);
    addMonitors(display.connection(), j.monitors);

    const TempDir build("build-");
    fs::copy_file(buildDir() / "display_probe", build.path() / "display_probe");
    build.write("cube_scene",
                "#!/bin/sh\necho \"started with a runtime folder of mode $(stat -c %a \"$XDG_RUNTIME_DIR\")\"\n"
                "echo 'its own line' >&2\nexit 3\n");
    fs::permissions(build.path() / "cube_scene", openForAll);

    const std::string displayName = display.name() + j.screen;
    std::vector<std::string> environment = userEnvironment(display, Driver::zink, displayName, true);
    const TempDir commands;
    putFirstOnPath(environment, commands, "dpkg-query",
                   std::string("#!/bin/sh\ncase \" $* \" in *' libgl1-mesa-dri ') printf %s '") + j.mesa +
                       "' ;; *) exit 1 ;; esac\n");
    Process run = startScript(build.path(), "cube_scene", environment);
    EXPECT_EQ(run.wait(60s), 3);
    EXPECT_EQ(run.out(), "started with a runtime folder of mode 700\n");
    EXPECT_EQ(run.err(), (j.what ? softwareWarning(displayName, j.what) : "") + "its own line\n");
}

const char* const mesa22 = "22.3.6-1+deb12u1"; // Debian 12's
const char* const mesa24 = "24.3.4-3";
const char* const mesa25 = "25.0.7-2+deb13u1"; // Debian 13's
const char* const mesa26 = "26.0.1-1";
const char* const joined = "joins 2 X screens with Xinerama";
const char* const joinedAtDepth16 = "has a depth of 16 and joins 2 X screens with Xinerama";

INSTANTIATE_TEST_SUITE_P(
    Displays, SoftwareDisplayCheck,
    ::testing::Values(Judged{"Depth24", {24}, false, "", {}, mesa22, nullptr},
                      Judged{"Depth16", {16}, false, "", {}, mesa22, "has a depth of 16"},
                      Judged{"Depth30", {30}, false, "", {}, mesa24, "has a depth of 30"},
                      Judged{"Depth16Mesa25", {16}, false, "", {}, mesa25, nullptr},
                      Judged{"Depth30Mesa25", {30}, false, "", {}, mesa25, nullptr},
                      Judged{"Depth16Mesa26", {16}, false, "", {}, mesa26, nullptr},
                      Judged{"Xinerama", {24, 24}, true, "", {}, mesa25, joined},
                      Judged{"XineramaAtDepth16", {16, 16}, true, "", {}, mesa22, joinedAtDepth16},
                      // As many RandR monitors on the first screen (its output's and one) as Xinerama has heads.
                      Judged{"XineramaWithAsManyMonitorsAsHeads", {24, 24}, true, "", {960}, mesa25, joined},
                      Judged{"OneScreenSeveralMonitors", {24}, false, "", {960, 960}, mesa22, nullptr},
                      Judged{"SecondScreenAtDepth16", {24, 16}, false, ".1", {}, mesa22, "has a depth of 16"},
                      Judged{"SecondScreenAtDepth24", {16, 24}, false, ".1", {}, mesa22, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A run killed with SIGKILL, program and all, cannot remove its folder; the next run does, and
// leaves the folder of a run still going, which Ctrl-C then ends and removes.
TEST(RunOnDisplayKilled, NextRunRemovesWhatTheKilledRunLeft)
{
    VirtualDisplay display;
    const BuildCopy build;
    const std::vector<std::string> environment = userEnvironment(display, Driver::zink, display.name(), false);
    Display* x = display.connection();

    Process killed = startScript(build.path(), "cube_scene", environment, Group::own);
    ASSERT_NE(waitForWindow(x, killed), noWindow) << killed.err();
    const std::set<fs::path> killedFolder = scratchFolders(build);
    ASSERT_EQ(killedFolder.size(), 1u) << linesOfText(killedFolder);

    Process going = startScript(build.path(), "cube_scene", environment, Group::own);
    ASSERT_NE(waitForWindow(x, going), noWindow) << going.err();
    std::set<fs::path> goingFolder = scratchFolders(build);
    ASSERT_EQ(goingFolder.count(*killedFolder.begin()), 1u) << "the folder of a run still going was removed";
    goingFolder.erase(*killedFolder.begin());
    ASSERT_EQ(goingFolder.size(), 1u) << linesOfText(goingFolder);

    kill(-killed.pid(), SIGKILL);
    EXPECT_EQ(killed.wait(60s), 128 + SIGKILL);
    ASSERT_TRUE(groupEnds(killed.pid())) << "the killed run's program goes on";
    EXPECT_EQ(scratchFolders(build).size(), 2u) << linesOfText(scratchFolders(build));

    Process next = startScript(build.path(), "cube_scene", environment);
    const Window nextWindow = waitForWindow(x, next);
    ASSERT_NE(nextWindow, noWindow) << next.err();
    std::set<fs::path> left = scratchFolders(build);
    EXPECT_EQ(left.count(*killedFolder.begin()), 0u) << "the killed run's folder is left";
    EXPECT_EQ(left.count(*goingFolder.begin()), 1u) << "the folder of the run still going is gone";

    kill(-going.pid(), SIGINT);
    EXPECT_EQ(going.wait(60s), 128 + SIGINT);
    EXPECT_EQ(holdKeyUntilExit(x, nextWindow, XK_Escape, next), 0);
    EXPECT_EQ(linesOfText(scratchFolders(build)), "") << "left behind";
}

} // namespace
