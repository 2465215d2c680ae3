// A real window manager on a test's private display, Debian's blackbox with settings of our
// own, the frame it puts a window in, and the requests a user makes of it.
#pragma once

#include "harness.h"

#include <optional>
#include <string>

namespace testSupport {

// Started on `display` and ready to manage windows when constructed (std::runtime_error if
// it is missing or does not start); killed when this goes away. It runs in a scratch home
// of its own, with its settings written there, away from the user's.
class WindowManager {
public:
    explicit WindowManager(const harness::VirtualDisplay& display);

private:
    harness::TempDir home{"wm-"};
    std::optional<harness::Process> blackbox;
};

// A rectangle on the screen, in the root window's coordinates.
struct Placement {
    int x, y, width, height;
};

// How far the frame reaches past the window on each side: the title bar is in `top`.
struct FrameExtents {
    long left, right, top, bottom;
};

// The frame the window manager put `window` in: the window's ancestor among the root's
// children, where it is placed, and how far it reaches past the window on each side, as
// the two placements show. nullopt if the window is not in a frame (it is the root's child
// itself) or the server no longer has it.
struct Frame {
    harness::Window window; // the frame's own
    Placement placement;
    FrameExtents extents;
};
std::optional<Frame> frameOf(harness::Display* x, harness::Window window);

// Where a user takes hold of the frame: the middle of its title bar (which moves it) and its
// bottom-right corner (which resizes it).
harness::Point titleBar(const Frame& frame);
harness::Point bottomRightCorner(const Frame& frame);

// The middle of the close button, the last of the title bar's buttons on its right; nullopt
// if the frame has no title bar or no button in it.
std::optional<harness::Point> closeButton(harness::Display* x, const Frame& frame);

// The name the window manager shows in the window's title bar (_NET_WM_VISIBLE_NAME), which
// it reads from the window's _NET_WM_NAME or WM_NAME; empty if it shows none.
std::string visibleName(harness::Display* x, harness::Window window);

// Asks the window manager to maximise the window both ways, by the one EWMH request that a
// task bar or the program itself sends.
void requestMaximize(harness::Display* x, harness::Window window);

} // namespace testSupport
