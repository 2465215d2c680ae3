// openbox found on PATH and started with a home of its own; ready once it frames a window;
// the frame and the names it shows read from the window tree and the EWMH properties; the
// maximise request as the EWMH names it.
#include "window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

using namespace harness;

namespace testSupport {

namespace {

// The window's parent; noWindow for a window the server no longer has.
Window parentOf(Display* x, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count)) return noWindow;
    if (children) XFree(children);
    return parent;
}

// Halfway down the title bar, which is the frame's top extent.
int titleBarMiddle(const Frame& frame) { return frame.placement.y + static_cast<int>(frame.extents.top / 2); }

} // namespace

WindowManager::WindowManager(const VirtualDisplay& display)
{
    const std::filesystem::path program = installedProgram("openbox");
    if (program.empty()) throw std::runtime_error("openbox is not installed (Debian's openbox package)");
    // openbox reads the user's settings from ~/.config/openbox and keeps its log under
    // ~/.cache; with the scratch home it takes the system's (/etc/xdg/openbox/rc.xml). Nor may
    // it join the session manager of the desktop the tests run in.
    openbox.emplace(program, home.path(), withHome(programEnvironment(&display), home.path()),
                    SpawnOptions{{}, captureOutput, {"--sm-disable"}});

    // A window manager claims the root window before it has finished starting, and a window
    // mapped in that time may never be framed (openbox was seen to lose every one mapped as
    // soon as _NET_SUPPORTING_WM_CHECK appeared). It is ready once it has framed a window of
    // ours, whose mapping is asked for again until it has.
    Display* x = display.connection();
    const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool ready = false;
    while (!ready && openbox->running() && std::chrono::steady_clock::now() < deadline) {
        XMapWindow(x, probe);
        XFlush(x);
        for (int i = 0; i < 10 && !ready; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ready = parentOf(x, probe) != DefaultRootWindow(x);
        }
    }
    XDestroyWindow(x, probe);
    XSync(x, False);
    if (!ready) throw std::runtime_error("openbox did not start; its standard error:\n" + openbox->err());
}

Placement placementOf(Display* x, Window window)
{
    Window root = 0;
    Window child = 0;
    int relativeX = 0, relativeY = 0, x0 = 0, y0 = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(x, window, &root, &relativeX, &relativeY, &width, &height, &border, &depth);
    XTranslateCoordinates(x, window, root, 0, 0, &x0, &y0, &child);
    return {x0, y0, static_cast<int>(width), static_cast<int>(height)};
}

std::optional<Frame> frameOf(Display* x, Window window)
{
    Window frame = window;
    for (Window parent = parentOf(x, window); parent != DefaultRootWindow(x); parent = parentOf(x, frame)) {
        if (parent == noWindow) return std::nullopt;
        frame = parent;
    }
    if (frame == window) return std::nullopt;

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<Frame> found;
    if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const long* sides = reinterpret_cast<const long*>(data);
        found = Frame{placementOf(x, frame), {sides[0], sides[1], sides[2], sides[3]}};
    }
    if (data) XFree(data);
    return found;
}

Point titleBar(const Frame& frame) { return {frame.placement.x + frame.placement.width / 2, titleBarMiddle(frame)}; }

Point bottomRightCorner(const Frame& frame)
{
    return {frame.placement.x + frame.placement.width - 1, frame.placement.y + frame.placement.height - 1};
}

// The system's settings give the title bar the buttons "NLIMC" (the close button last) in the
// Clearlooks theme, whose 12-pixel buttons end 4 pixels short of the frame's right edge, 5
// with the border that a window that is not maximised has.
Point closeButton(const Frame& frame)
{
    return {frame.placement.x + frame.placement.width - 11, titleBarMiddle(frame)};
}

std::string visibleName(Display* x, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_VISIBLE_NAME", False), 0, 256, False,
                           XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        name.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return name;
}

void requestMaximize(Display* x, Window window, Maximize axis)
{
    constexpr long add = 1;
    constexpr long fromAnApplication = 1;
    const char* state =
        axis == Maximize::horizontally ? "_NET_WM_STATE_MAXIMIZED_HORZ" : "_NET_WM_STATE_MAXIMIZED_VERT";
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = add;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, state, False));
    event.xclient.data.l[3] = fromAnApplication;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x);
}

} // namespace testSupport
