// Each program under valgrind's memcheck through start-up, a few presented frames and the
// exit on Escape: no invalid read or write and nothing definitely lost outside the GL driver
// and X libraries. Slow, so `make check` runs it by itself rather than through ctest.
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace harness;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    const char* program;
    int frames; // presented frames to see before Escape
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.program; }

// valgrind 3.21 and later report realloc() to size 0, and only they can read a suppression
// of that kind.
bool reportsReallocZero()
{
    const TempDir work;
    SpawnOptions options;
    options.arguments = {"--version"};
    Process valgrind(installedProgram("valgrind"), work.path(), {}, options);
    std::smatch version;
    const std::string out = valgrind.wait(60s) == 0 ? valgrind.out() : "";
    if (!std::regex_search(out, version, std::regex(R"(^valgrind-(\d+)\.(\d+))"))) return false;
    const int major = std::stoi(version[1]);
    return major > 3 || (major == 3 && std::stoi(version[2]) >= 21);
}

// valgrind runs the program in its own process, so the window carries the pid we started.
// --keep-debuginfo: glfwTerminate unloads the driver before the leak check, and the
// suppressions name it by its file.
SpawnOptions underValgrind(const TempDir& work, const std::string& program)
{
    static const bool reallocZero = reportsReallocZero();
    const std::filesystem::path support = sourceDir() / "tests" / "support";
    SpawnOptions options;
    options.arguments = {"--tool=memcheck",
                         "--error-exitcode=99",
                         "--leak-check=full",
                         "--show-leak-kinds=definite",
                         "--errors-for-leak-kinds=definite",
                         "--num-callers=40",
                         "--keep-debuginfo=yes",
                         "--suppressions=" + (support / "valgrind.supp").string(),
                         "--log-file=" + (work.path() / "memcheck.log").string()};
    if (reallocZero) options.arguments.push_back("--suppressions=" + (support / "valgrind-realloc-zero.supp").string());
    options.arguments.push_back(programPath(program).string());
    return options;
}

// The lines of valgrind's log that open an error report, such as "Invalid read of size 8".
std::vector<std::string> errorHeadings(const std::string& log)
{
    static const std::regex heading(
        R"(==\d+== (Invalid (read|write|free)[^\n]*|Mismatched free[^\n]*|[^\n]*uninitialised[^\n]*|Syscall param[^\n]*|Source and destination overlap[^\n]*))");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), heading); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

class Memcheck : public ::testing::TestWithParam<Case> {};

TEST_P(Memcheck, FramesThenEscapeLeaveACleanReport)
{
    const Case& c = GetParam();
    VirtualDisplay display;
    TempDir work;
    work.copyData();
    Process program(installedProgram("valgrind"), work.path(), programEnvironment(&display),
                    underValgrind(work, c.program));
    const auto started = Clock::now();

    Display* x = display.connection();
    const Window window = waitForWindow(x, program, 600s);
    ASSERT_NE(window, noWindow) << "no window; valgrind log:\n" << readFile(work.path() / "memcheck.log");
    const auto shown = Clock::now();
    std::cout << "[observed] " << c.program << ": window after " << secondsBetween(started, shown) << " s" << std::endl;

    // Every frame takes the same path through our code: a few are enough, and each is seconds
    // under valgrind. Give up on a frame only after far longer than a loaded machine needs.
    int frames = 0;
    while (frames < c.frames && program.running() && waitForFrames(x, window, 1, 120s)) {
        ++frames;
        std::cout << "[observed] " << c.program << ": frame " << frames << " of " << c.frames << " after "
                  << secondsBetween(shown, Clock::now()) << " s" << std::endl;
    }
    const auto counted = Clock::now();
    EXPECT_EQ(frames, c.frames) << "the program stopped presenting frames under valgrind";

    // Escape stays down until the program has ended: under valgrind one frame can outlast
    // any fixed hold, and the program looks at the key once per frame.
    const std::optional<int> status = holdKeyUntilExit(x, window, XK_Escape, program, 900s);
    std::cout << "[observed] " << c.program << ": status " << (status ? std::to_string(*status) : "none") << " "
              << secondsBetween(counted, Clock::now()) << " s after Escape" << std::endl;

    const std::string log = readFile(work.path() / "memcheck.log");
    EXPECT_EQ(status, 0) << "99 is valgrind's status for errors it reported";
    EXPECT_EQ(errorHeadings(log), std::vector<std::string>{});
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(log, summary, std::regex(R"(ERROR SUMMARY: (\d+) errors)"))) << log;
    EXPECT_EQ(summary[1], "0") << log;
    // With leak checking on, valgrind writes a leak summary unless every block was freed.
    std::smatch lost;
    if (std::regex_search(log, lost, std::regex(R"(definitely lost: ([\d,]+) bytes)")))
        EXPECT_EQ(lost[1], "0") << log;
    else
        EXPECT_NE(log.find("All heap blocks were freed"), std::string::npos) << log;
    EXPECT_EQ(program.err(), "");
}

// About 0.45 frames a second under valgrind for either program, on 15 cores as on 2 (valgrind
// runs the program's threads one at a time): some 10 s to the window, 10 s of frames and the
// exit with its leak check.
INSTANTIATE_TEST_SUITE_P(Programs, Memcheck, ::testing::Values(Case{"cube_scene", 5}, Case{"cube_field", 5}),
                         [](const auto& info) { return std::string(info.param.program); });

} // namespace
