// A real window manager on a test's private display, Debian's openbox with the system's settings,
// the frame it puts a window in, and the requests a user makes of it.
#pragma once

#include "harness.h"

#include <optional>
#include <string>

namespace testSupport {

// Started on `display` and ready to manage windows when constructed (std::runtime_error if
// it is missing or does not start); killed when this goes away. It runs in a scratch home
// of its own, away from the user's settings.
class WindowManager {
public:
    explicit WindowManager(const harness::VirtualDisplay& display);

private:
    harness::TempDir home{"wm-"};
    std::optional<harness::Process> openbox;
};

// A rectangle on the screen, in the root window's coordinates.
struct Placement {
    int x, y, width, height;
};

// How far the frame reaches past the window on each side, as the window manager tells it
// (_NET_FRAME_EXTENTS): the title bar is in `top`.
struct FrameExtents {
    long left, right, top, bottom;
};

// The frame the window manager put `window` in: the window's ancestor among the root's
// children, where it is placed, and its extents. nullopt if the window is not in a frame
// (it is the root's child itself) or the window manager tells no extents.
struct Frame {
    Placement placement;
    FrameExtents extents;
};
std::optional<Frame> frameOf(harness::Display* x, harness::Window window);

Placement placementOf(harness::Display* x, harness::Window window);

// Where a user takes hold of the frame: the middle of its title bar (which moves it), its
// bottom-right corner (which resizes it) and the close button at the right of the title bar.
harness::Point titleBar(const Frame& frame);
harness::Point bottomRightCorner(const Frame& frame);
harness::Point closeButton(const Frame& frame);

// The name the window manager shows in the window's title bar (_NET_WM_VISIBLE_NAME), which
// it reads from the window's _NET_WM_NAME or WM_NAME; empty if it shows none.
std::string visibleName(harness::Display* x, harness::Window window);

enum class Maximize { horizontally, vertically };

// Asks the window manager to maximise the window in one direction, kept with the other's
// maximised state, by the EWMH request that a task bar or the program itself sends.
void requestMaximize(harness::Display* x, harness::Window window, Maximize axis);

} // namespace testSupport
