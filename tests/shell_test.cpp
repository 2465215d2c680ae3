// The window and its life as a user meets them: title, size, keys, close request, and
// what happens when there is no display or no OpenGL 4.6.
#include "harness.h"
#include "running_program.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

using namespace harness;
using namespace testSupport;
using namespace std::chrono_literals;

namespace {

using Shell = EachProgram;

TEST_P(Shell, OpensTitledWindowAndEscapeEndsIt)
{
    const Window window = start(GetParam());
    ASSERT_NE(window, noWindow);
    EXPECT_EQ(windowTitle(display.connection(), window), "title");
    const Size size = windowSize(display.connection(), window);
    EXPECT_EQ(size.width, 1280);
    EXPECT_EQ(size.height, 720);
    expectCleanEscape(window);
}

TEST_P(Shell, CloseRequestEndsIt)
{
    const Window window = start(GetParam());
    ASSERT_NE(window, noWindow);
    requestClose(display.connection(), window);
    expectCleanExit();
}

TEST_P(Shell, OtherKeysLeaveItRunning)
{
    const Window window = start(GetParam());
    ASSERT_NE(window, noWindow);
    for (const unsigned long key : {XK_q, XK_space, XK_Return, XK_F4})
        pressKey(display.connection(), window, key, 150ms);
    EXPECT_TRUE(program->running());
    EXPECT_GT(countFrames(display.connection(), window, 1s), 0) << "frames stopped";
    expectCleanEscape(window);
}

// Start-up failures: one line on standard output, status 1, nothing on standard error.
TEST_P(Shell, NoDisplayIsOneLineAndStatusOne)
{
    Process failing(programPath(GetParam()), work.path(), programEnvironment(nullptr, Driver::noDisplay));
    EXPECT_EQ(failing.wait(30s), 1);
    EXPECT_EQ(failing.out(), "could not initialise GLFW: X11: The DISPLAY environment variable is missing\n");
    EXPECT_EQ(failing.err(), "");
}

TEST_P(Shell, NoOpenGl46IsOneLineAndStatusOne)
{
    // Mesa's default software driver stops at OpenGL 4.5.
    Process failing(programPath(GetParam()), work.path(), programEnvironment(&display, Driver::mesaDefault));
    EXPECT_EQ(failing.wait(30s), 1);
    const std::string out = failing.out();
    EXPECT_EQ(out.rfind("could not create a window with an OpenGL 4.6 core context: GLX: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(failing.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, Shell, ::testing::Values("cube_scene", "cube_field"));

} // namespace
