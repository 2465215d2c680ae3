// The window and its life as a user meets them: title, size, keys, close request, the
// picture in a window enlarged under a window manager, and what happens when there is no
// display or no OpenGL 4.6.
#include "camera.h"
#include "fixed_clock.h"
#include "fixed_scenes.h"
#include "frame_cases.h"
#include "frame_verdict.h"
#include "harness.h"
#include "running_program.h"
#include "window_manager.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <utility>

using namespace harness;
using inProcess::chosenClock;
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
    EXPECT_TRUE(process().running());
    EXPECT_TRUE(framesGoOn(display.connection(), window)) << "frames stopped";
    expectCleanEscape(window);
}

// A picture of the given size, black but for `picture` in its lower-left corner.
Image inLowerLeftOfBlack(const Image& picture, Size size)
{
    Image image;
    image.width = size.width;
    image.height = size.height;
    image.rgb.assign(static_cast<std::size_t>(size.width) * size.height * 3, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    for (int row = 0; row < picture.height; ++row)
        std::copy_n(&picture.rgb[row * rowBytes], rowBytes,
                    &image.rgb[static_cast<std::size_t>(size.height - picture.height + row) * size.width * 3]);
    return image;
}

// The window's size once `enlarged` holds for it, or at the end of the time.
template <typename Enlarged>
Size sizeOnce(Display* x, Window window, Enlarged enlarged)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    Size size = windowSize(x, window);
    while (!enlarged(size) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        size = windowSize(x, window);
    }
    return size;
}

// Enlarged by a real window manager, the window keeps its picture at 1280 x 720, in the same
// proportions, in its lower-left corner; the rest is black, and frames keep coming. Maximised
// horizontally first, it has proportions other than the picture's (maximised both ways it
// has the screen's, which are the picture's own), where a projection that followed the
// window would show; then vertically as well, where a picture kept at the top would. With
// the clocks stopped every frame is the one drawn with the light at time 0 (cube_field's of
// the chosen clock's field): the whole-frame tests' reference.
TEST_P(Shell, EnlargedWindowKeepsThePictureInItsLowerLeftCorner)
{
    const WindowManager manager(display);
    const Window window = start(GetParam(), frozenClock(chosenClock, Timer::stopped), {}, FirstFrame::drawn);
    ASSERT_NE(window, noWindow);
    Display* x = display.connection();
    const FrameCase frame = stoppedClockFrame(GetParam());
    const Image reference = readPng(referencePath(frame));
    expectMatchesReference(captureOnceShowing(x, window, reference), reference, frame.name);

    // What the window ought to show at `size`, and its name in a failure.
    const auto expectedAt = [&](Size size) {
        return std::pair{inLowerLeftOfBlack(reference, size),
                         std::string(frame.name) + " in the lower left of the " + std::to_string(size.width) + " x " +
                             std::to_string(size.height) + " window, black around it"};
    };

    requestMaximize(x, window, Maximize::horizontally);
    Size size = sizeOnce(x, window, [](Size s) { return s.width > width; });
    ASSERT_GT(size.width, width) << "not maximised horizontally";
    ASSERT_EQ(size.height, height) << "maximised vertically too";
    const auto [widened, widenedName] = expectedAt(size);
    expectMatchesReference(captureOnceShowing(x, window, widened), widened, widenedName);

    requestMaximize(x, window, Maximize::vertically);
    size = sizeOnce(x, window, [](Size s) { return s.width > width && s.height > height; });
    ASSERT_GT(size.width, width) << "no longer maximised horizontally";
    ASSERT_GT(size.height, height) << "not maximised vertically";
    const auto [maximised, maximisedName] = expectedAt(size);
    expectMatchesReference(captureOnceShowing(x, window, maximised), maximised, maximisedName);
    EXPECT_TRUE(framesGoOn(x, window)) << "frames stopped";
    expectMatchesReference(capture(x, window), maximised, maximisedName + ", frames later");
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
