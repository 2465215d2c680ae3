// Starting, waiting for and ending the program under test, the same way for every test file.
#include "running_program.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

using namespace harness;
using namespace std::chrono_literals;

namespace testSupport {

// Members are initialised before this body runs, so work exists and workingDirectory already
// points at it.
RunningProgram::RunningProgram() { work.copyData(); }

Process& RunningProgram::process()
{
    if (!program) throw std::logic_error("no program started");
    return *program;
}

void RunningProgram::spawn(const std::string& name, const std::vector<std::string>& extraEnvironment,
                           const SpawnOptions& options)
{
    std::vector<std::string> environment = programEnvironment(&display);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // A second spawn destroys the previous Process before starting the new one. The working
    // directory is read here, so a test that chooses another must set it before this call.
    program.emplace(programPath(name), workingDirectory, environment, options);
}

Window RunningProgram::awaitWindow(FirstFrame first)
{
    const Window window = waitForWindow(display.connection(), process());
    if (window == noWindow) {
        // A wait of 0 ms only asks whether the program has already ended, which tells an early
        // exit from a window that never came.
        const std::optional<int> status = process().wait(0ms);
        ADD_FAILURE() << (status ? "exited with status " + std::to_string(*status) + " before its window appeared"
                                 : std::string("no window appeared"))
                      << "; stdout:\n"
                      << process().out().substr(0, 2000) << "\nstderr:\n"
                      << process().err();
        return window;
    }
    if (first == FirstFrame::drawn) {
        // A missing frame is recorded as a failure but the window is still returned, so the test
        // can go on with it.
        EXPECT_TRUE(waitForDrawnFrame(display.connection(), window, process())) << "no frame shown";
    } else {
        EXPECT_TRUE(waitForFrames(display.connection(), window, 2)) << "no frame presented";
    }
    return window;
}

Window RunningProgram::start(const std::string& name, const std::vector<std::string>& extraEnvironment,
                             const SpawnOptions& options, FirstFrame first)
{
    spawn(name, extraEnvironment, options);
    return awaitWindow(first);
}

std::optional<int> RunningProgram::expectCleanExit()
{
    // If the program is still running after 60 s the status is empty, which does not equal 0 and
    // so fails the next check too.
    const std::optional<int> status = process().wait(60s);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(process().err(), "");
    return status;
}

std::optional<int> RunningProgram::expectCleanEscape(Window window)
{
    // The key helper's outcome is not judged here; expectCleanExit decides from the exit status
    // and standard error.
    holdKeyUntilExit(display.connection(), window, XK_Escape, process());
    return expectCleanExit();
}

std::filesystem::path testOutputPath(const std::string& suffix)
{
    // GoogleTest has a current test only while one runs, so this must be called from within a
    // test.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." + suffix;
    // Parameterised tests have slashes in their names, which would be taken for folders:
    // "All/Suite.Test/0.png" becomes "All_Suite.Test_0.png".
    std::replace(name.begin(), name.end(), '/', '_');
    return std::filesystem::absolute(name);
}

void keepIfFailed(const Image& image)
{
    // This sees only failures recorded so far, so call it after the checks on the image.
    if (!::testing::Test::HasFailure()) return;
    const std::filesystem::path saved = testOutputPath("png");
    if (image.writePng(saved)) std::cout << "[screenshot] " << saved.string() << std::endl;
}

} // namespace testSupport
