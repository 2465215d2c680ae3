// The window and its life as a user meets them: title, size, keys, close request, its frame
// under a window manager and the picture in it moved, enlarged and closed from there, and
// what happens when there is no display or no OpenGL 4.6.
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

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace harness;
using namespace inProcess;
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

// Whether the process has stopped (SIGSTOP) within the time; false if it ended instead.
bool becomesStopped(pid_t pid)
{
    bool stopped = false;
    waitUntil(10s, 10ms, [&] {
        const std::vector<std::string> fields = processStat(pid).fields;
        if (fields.empty() || fields[0] == "Z") return true;
        stopped = fields[0] == "T";
        return stopped;
    });
    return stopped;
}

// A tap of Escape shorter than a frame: the press and the release reach the program while it
// is stopped between two of its event polls, so that the next poll reads both, and the key
// is up again by the time the program looks at it. The press still ends it.
TEST_P(Shell, EscapeTappedWithinOneFrameEndsIt)
{
    const Window window = start(GetParam());
    ASSERT_NE(window, noWindow);
    const pid_t pid = process().pid();
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(becomesStopped(pid)) << "not stopped";
    tapKey(display.connection(), window, XK_Escape);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    expectCleanExit();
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

// What `read` gives once `holds` holds for it, or at the end of the time: the window manager
// moves and resizes the window in its own time.
template <typename Read, typename Holds>
auto readOnce(Read read, Holds holds)
{
    decltype(read()) value{};
    waitUntil(30s, 50ms, [&] {
        value = read();
        return holds(value);
    });
    return value;
}

template <typename Holds>
Size sizeOnce(Display* x, Window window, Holds holds)
{
    return readOnce([&] { return windowSize(x, window); }, holds);
}

template <typename Holds>
std::optional<Frame> frameOnce(Display* x, Window window, Holds holds)
{
    return readOnce([&] { return frameOf(x, window); }, holds);
}

// Under a window manager that draws frames, as a user meets the window: in a frame with a
// title bar above it that shows its name; moved by a drag of the title bar, it goes on drawing
// where it went; enlarged by a drag of the frame's corner, to proportions other than the
// picture's, and then maximised as a task bar asks, it keeps its picture at 1280 x 720 in its
// lower-left corner, black around it (a projection that followed the window, or a picture
// kept at the top, would show); the close button ends the program with status 0. With the
// clocks stopped every frame is the one drawn with the light at time 0 (cube_field's of the
// chosen clock's field): the whole-frame tests' reference.
TEST_P(Shell, WindowManagersFrameMovesResizesAndClosesIt)
{
    const WindowManager manager(display);
    const Window window = start(GetParam(), frozenClock(chosenClock, Timer::stopped), {}, FirstFrame::drawn);
    ASSERT_NE(window, noWindow);
    Display* x = display.connection();
    const FrameCase frame = stoppedClockFrame(GetParam());
    const Image reference = readPng(referencePath(frame));
    expectMatchesReference(captureOnceShowing(x, window, reference), reference, frame.name);

    std::optional<Frame> framed = frameOf(x, window);
    if (!framed) FAIL() << "not in a window manager's frame";
    const FrameExtents sides = framed->extents;
    ASSERT_GT(sides.top, std::max({sides.left, sides.right, sides.bottom})) << "no title bar above the window";
    const Size framedSize = windowSize(x, window);
    EXPECT_EQ(framedSize.width, windowWidth) << "resized as it was framed";
    EXPECT_EQ(framedSize.height, windowHeight) << "resized as it was framed";
    EXPECT_EQ(visibleName(x, window), "title") << "the name in the title bar";

    // Moved up and to the left, leaving room to enlarge it on the 1920 x 1080 screen.
    constexpr Point moveBy{-200, -100};
    const Placement before = framed->placement;
    const Point grip = titleBar(*framed);
    drag(x, grip, {grip.x + moveBy.x, grip.y + moveBy.y});
    framed = frameOnce(x, window, [&](const std::optional<Frame>& f) {
        return f && f->placement.x == before.x + moveBy.x && f->placement.y == before.y + moveBy.y;
    });
    if (!framed) FAIL() << "no longer in a frame after a drag of its title bar";
    ASSERT_EQ(framed->placement.x, before.x + moveBy.x) << "not moved by a drag of the title bar";
    ASSERT_EQ(framed->placement.y, before.y + moveBy.y) << "not moved by a drag of the title bar";
    EXPECT_TRUE(framesGoOn(x, window)) << "frames stopped after the move";
    expectMatchesReference(captureOnceShowing(x, window, reference), reference, std::string(frame.name) + ", moved");

    // What the window ought to show at `size`, and its name in a failure.
    const auto expectedAt = [&](Size size) {
        return std::pair{inLowerLeftOfBlack(reference, size),
                         std::string(frame.name) + " in the lower left of the " + std::to_string(size.width) + " x " +
                             std::to_string(size.height) + " window, black around it"};
    };

    // Enlarged to other proportions than the picture's, taller too: by as much as the drag, or
    // by a pixel more each way, as blackbox's resizing gives.
    constexpr Point growBy{300, 200};
    const auto grownByTheDrag = [&](Size s) {
        return (s.width == windowWidth + growBy.x || s.width == windowWidth + growBy.x + 1) &&
               (s.height == windowHeight + growBy.y || s.height == windowHeight + growBy.y + 1);
    };
    const Point corner = bottomRightCorner(*framed);
    drag(x, corner, {corner.x + growBy.x, corner.y + growBy.y});
    const Size enlargedSize = sizeOnce(x, window, grownByTheDrag);
    ASSERT_TRUE(grownByTheDrag(enlargedSize)) << "not resized by a drag of the frame's corner by " << growBy.x << " x "
                                              << growBy.y << ": " << enlargedSize.width << " x " << enlargedSize.height;
    Size size = enlargedSize;
    const auto [enlarged, enlargedName] = expectedAt(size);
    expectMatchesReference(captureOnceShowing(x, window, enlarged), enlarged, enlargedName);

    requestMaximize(x, window);
    size = sizeOnce(x, window, [&](Size s) { return s.width > enlargedSize.width && s.height > enlargedSize.height; });
    ASSERT_GT(size.width, enlargedSize.width) << "not maximised horizontally";
    ASSERT_GT(size.height, enlargedSize.height) << "not maximised vertically";
    const auto [maximised, maximisedName] = expectedAt(size);
    expectMatchesReference(captureOnceShowing(x, window, maximised), maximised, maximisedName);
    EXPECT_TRUE(framesGoOn(x, window)) << "frames stopped";
    expectMatchesReference(capture(x, window), maximised, maximisedName + ", frames later");

    framed = frameOf(x, window);
    if (!framed) FAIL() << "no longer in a frame once maximised";
    const std::optional<Point> close = closeButton(x, *framed);
    if (!close) FAIL() << "no close button in the title bar";
    click(x, *close);
    SCOPED_TRACE("after a click on the close button");
    expectCleanExit();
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
