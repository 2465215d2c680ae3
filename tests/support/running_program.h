// The real program under test, run as a user runs it: on a private display of its own, in
// a scratch copy of the data files (or a folder the test chooses), waited for until its
// first frame shows, ended with Escape.
#pragma once

#include "harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testSupport {

// What counts as the first frame once the window is mapped.
enum class FirstFrame {
    presented, // two presentations, drawn or not (a program whose shader program failed
               // presents black frames)
    drawn,     // a presentation that leaves something not black
};

class RunningProgram {
public:
    RunningProgram(); // copies the data files into `work`

    // Starts the program in `workingDirectory` on `display` with the OpenGL 4.6 driver,
    // `extraEnvironment` added to the display's variables.
    void spawn(const std::string& name, const std::vector<std::string>& extraEnvironment = {},
               const harness::SpawnOptions& options = {});
    // The program's window once its first frame shows; a failure if the window or the frame
    // does not come, and noWindow if no window does.
    harness::Window awaitWindow(FirstFrame first = FirstFrame::presented);
    harness::Window start(const std::string& name, const std::vector<std::string>& extraEnvironment = {},
                          const harness::SpawnOptions& options = {}, FirstFrame first = FirstFrame::presented);

    // The program ends with status 0 and nothing on standard error; returns its status.
    std::optional<int> expectCleanExit();
    // The same after Escape, held down in its window until the program has ended.
    std::optional<int> expectCleanEscape(harness::Window window);

    // The program started last; a test that has started none fails with std::logic_error.
    harness::Process& process();

    harness::VirtualDisplay display;
    harness::TempDir work;
    std::filesystem::path workingDirectory = work.path(); // where the program starts, unless a test chooses another
    std::optional<harness::Process> program;              // reset() ends it early
};

// Where the current test leaves a file of its own: "Suite.Test.<suffix>" in the working
// directory (the build tree's tests/ under ctest).
std::filesystem::path testOutputPath(const std::string& suffix);

// When the current test has failed, saves the screenshot it judged there and prints where.
void keepIfFailed(const harness::Image& image);

// For tests run once with each program, the parameter being its name.
class EachProgram : public ::testing::TestWithParam<const char*>, public RunningProgram {};

} // namespace testSupport
