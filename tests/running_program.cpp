// Starting, waiting for and ending the program under test, the same way for every test file.
#include "running_program.h"

#include <X11/keysym.h>

#include <algorithm>

using namespace harness;

namespace testSupport {

namespace {

// The window is damaged once as it is mapped, before anything is drawn, so the first
// damage that leaves something not black is the first frame.
bool waitForDrawnFrame(Display* x, Window window)
{
    // The deadline is checked only between tries, so a wait of up to 5s begun just before it can
    // run past the 60s.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!waitForFrames(x, window, 1, 5s)) continue;
        const Image image = capture(x, window);
        // One non-zero colour byte is enough; a wholly black capture sends the loop back to wait
        // for further damage.
        if (std::any_of(image.rgb.begin(), image.rgb.end(), [](std::uint8_t v) { return v != 0; })) return true;
    }
    return false;
}

} // namespace

RunningProgram::RunningProgram() { work.copyData(); }

// Must come before the other methods, which dereference `program`; it returns without waiting for
// a window.
void RunningProgram::spawn(const std::string& name, const std::vector<std::string>& extraEnvironment,
                           const SpawnOptions& options)
{
    std::vector<std::string> environment = programEnvironment(&display);
    // Appended, so an entry whose name is already present stands beside the earlier one instead of
    // replacing it.
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    program.emplace(programPath(name), work.path(), environment, options);
}

// Failures here are recorded without ending the test, so the caller must check for noWindow before
// using the result.
Window RunningProgram::awaitWindow(FirstFrame first)
{
    const Window window = waitForWindow(display.connection(), program->pid());
    if (window == noWindow) {
        // A wait of 0ms only polls: an empty status means the program still runs.
        const std::optional<int> status = program->wait(0ms);
        ADD_FAILURE() << "no window appeared; " << (status ? "status " + std::to_string(*status) : "still running")
                      << "; stdout:\n"
                      << program->out().substr(0, 2000) << "\nstderr:\n"
                      << program->err();
        return window;
    }
    if (first == FirstFrame::drawn) {
        EXPECT_TRUE(waitForDrawnFrame(display.connection(), window)) << "no frame shown";
    } else {
        // Two, because mapping the window already damages it once; pixels are not looked at, so
        // black frames count.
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
    // On a timeout the status is empty, which is unequal to 0 and so fails the check below.
    const std::optional<int> status = program->wait(60s);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(program->err(), "");
    return status;
}

std::optional<int> RunningProgram::expectCleanEscape(Window window)
{
    holdKeyUntilExit(display.connection(), window, XK_Escape, *program);
    return expectCleanExit();
}

} // namespace testSupport
