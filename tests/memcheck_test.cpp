// Each program under valgrind's memcheck for a few hundred presented frames, ended with
// Escape: no invalid read or write and nothing definitely lost outside the GL driver and
// X libraries. Slow, so `make check` runs it by itself rather than through ctest.
#include "harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    const char* program;
    int frames;                       // presented frames to see before Escape
    std::chrono::seconds frameBudget; // give up counting after this long, but still judge the run
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.program; }

// Process takes no arguments, so a script in the working directory starts valgrind; exec
// keeps the pid, which is the one the window carries. --keep-debuginfo: glfwTerminate
// unloads the driver before the leak check, and the suppressions name it by its file.
std::filesystem::path writeLauncher(const TempDir& work, const std::string& program)
{
    const std::string script = "#!/bin/sh\nexec valgrind --tool=memcheck --error-exitcode=99 --leak-check=full"
                               " --show-leak-kinds=definite --errors-for-leak-kinds=definite --num-callers=40 --keep-debuginfo=yes"
                               " --suppressions=" VALGRIND_SUPPRESSIONS " --log-file=" +
                               (work.path() / "memcheck.log").string() + " " + programPath(program).string() +
                               "\n";
    work.write("memcheck.sh", script);
    std::filesystem::path launcher = work.path() / "memcheck.sh";
    chmod(launcher.c_str(), 0700);
    return launcher;
}

// The lines of valgrind's log that open an error report, such as "Invalid read of size 8".
std::vector<std::string> errorHeadings(const std::string& log)
{
    static const std::regex heading(R"(==\d+== (Invalid (read|write|free)[^\n]*|Mismatched free[^\n]*|[^\n]*uninitialised[^\n]*|Syscall param[^\n]*|Source and destination overlap[^\n]*))");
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
    Process program(writeLauncher(work, c.program), work.path(), programEnvironment(&display));
    const auto started = Clock::now();

    Display* x = display.connection();
    const Window window = waitForWindow(x, program, 600s);
    ASSERT_NE(window, noWindow) << "no window; valgrind log:\n" << readFile(work.path() / "memcheck.log");
    const auto shown = Clock::now();
    std::cout << "[observed] " << c.program << ": window after " << secondsBetween(started, shown) << " s" << std::endl;

    int frames = 0;
    const std::chrono::milliseconds slice = 5s;
    while (frames < c.frames && Clock::now() < shown + c.frameBudget && program.running())
        frames += countFrames(x, window, slice);
    const auto counted = Clock::now();
    std::cout << "[observed] " << c.program << ": " << frames << " frames in " << secondsBetween(shown, counted)
              << " s" << std::endl;
    EXPECT_GE(frames, c.frames / 4) << "the program hardly presented frames under valgrind";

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

// About 0.45 frames a second under valgrind for either program (15 cores; valgrind runs
// the program's threads one at a time, so 2 cores are not much slower): some 7 minutes
// for cube_scene and 5 for cube_field.
INSTANTIATE_TEST_SUITE_P(Programs, Memcheck,
                         ::testing::Values(Case{"cube_scene", 200, std::chrono::seconds(540)},
                                           Case{"cube_field", 120, std::chrono::seconds(420)}),
                         [](const auto& info) { return std::string(info.param.program); });

} // namespace
