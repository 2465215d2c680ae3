// blackbox found on PATH and started with a home and settings of its own; ready once it
// frames a window; the frame read from the window tree, the names it shows from the EWMH
// properties; the maximise request as the EWMH names it.
#include "window_manager.h"

#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace harness;

namespace testSupport {

namespace {

// The window's parent and children, bottom to top; a parent of noWindow for a window the
// server no longer has.
struct Family {
    Window parent = noWindow;
    std::vector<Window> children;
};

Family familyOf(Display* x, Window window)
{
    Window root = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Family family;
    if (!XQueryTree(x, window, &root, &family.parent, &children, &count)) return {};
    if (children) family.children.assign(children, children + count);
    if (children) XFree(children);
    return family;
}

bool viewable(Display* x, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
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

// Halfway down the title bar, which is the frame's top extent.
int titleBarMiddle(const Frame& frame) { return frame.placement.y + static_cast<int>(frame.extents.top / 2); }

// What blackbox reads instead of ~/.blackboxrc. A new window goes in the middle of the screen,
// with room around it to move and enlarge it. The menu and the style are files of ours: the
// system's menu is missing without Debian's menu package, and the system's style starts a
// program of its own to paint the root window.
std::string settings(const std::filesystem::path& home)
{
    return "session.screen0.windowPlacement: CenterPlacement\n"
           "session.menuFile: " +
           (home / "menu").string() + "\nsession.styleFile: " + (home / "style").string() + "\n";
}

} // namespace

WindowManager::WindowManager(const VirtualDisplay& display)
{
    const std::filesystem::path program = installedProgram("blackbox");
    if (program.empty()) throw std::runtime_error("blackbox is not installed (Debian's blackbox package)");
    home.write("blackboxrc", settings(home.path()));
    home.write("menu", "[begin] (blackbox)\n[end]\n");
    // Blackbox's own defaults draw every part of the frame.
    home.write("style", "");
    blackbox.emplace(program, home.path(), withHome(programEnvironment(&display), home.path()),
                     SpawnOptions{{}, captureOutput, {"-rc", (home.path() / "blackboxrc").string()}});

    // A window manager claims the root window before it has finished starting, and a window
    // mapped in that time may never be framed (openbox, here before, was seen to lose every
    // one mapped as soon as _NET_SUPPORTING_WM_CHECK appeared). It is ready once it has framed a window of
    // ours, whose mapping is asked for again until it has.
    Display* x = display.connection();
    const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
    bool ready = false;
    int looks = 0;
    waitUntil(std::chrono::seconds(30), std::chrono::milliseconds(20), [&] {
        if (!blackbox->running()) return true;
        if (looks++ % 10 == 0) { // the mapping asked for again every ten looks
            XMapWindow(x, probe);
            XFlush(x);
        }
        ready = familyOf(x, probe).parent != DefaultRootWindow(x);
        return ready;
    });
    XDestroyWindow(x, probe);
    XSync(x, False);
    if (!ready) throw std::runtime_error("blackbox did not start; its standard error:\n" + blackbox->err());
}

std::optional<Frame> frameOf(Display* x, Window window)
{
    Window frame = window;
    for (Window parent = familyOf(x, window).parent; parent != DefaultRootWindow(x);
         parent = familyOf(x, frame).parent) {
        if (parent == noWindow) return std::nullopt;
        frame = parent;
    }
    if (frame == window) return std::nullopt;
    const Placement outer = placementOf(x, frame);
    const Placement inner = placementOf(x, window);
    const long left = inner.x - outer.x;
    const long top = inner.y - outer.y;
    return Frame{frame, outer, {left, outer.width - inner.width - left, top, outer.height - inner.height - top}};
}

Point titleBar(const Frame& frame) { return {frame.placement.x + frame.placement.width / 2, titleBarMiddle(frame)}; }

Point bottomRightCorner(const Frame& frame)
{
    return {frame.placement.x + frame.placement.width - 1, frame.placement.y + frame.placement.height - 1};
}

// blackbox makes the title bar a window of its own along the frame's top and each button in
// it a window of its own too, close the one furthest right: where they are drawn depends on
// the style's font, which the system's font configuration picks.
std::optional<Point> closeButton(Display* x, const Frame& frame)
{
    std::optional<Point> button;
    for (const Window part : familyOf(x, frame.window).children) {
        const Placement bar = placementOf(x, part);
        if (bar.y != frame.placement.y || bar.width != frame.placement.width || !viewable(x, part)) continue;
        for (const Window child : familyOf(x, part).children) {
            const Placement at = placementOf(x, child);
            if (viewable(x, child) && (!button || at.x + at.width / 2 > button->x))
                button = Point{at.x + at.width / 2, at.y + at.height / 2};
        }
    }
    return button;
}

std::string visibleName(Display* x, Window window)
{
    return windowProperty(x, window, "_NET_WM_VISIBLE_NAME", "UTF8_STRING", 8).value_or("");
}

void requestMaximize(Display* x, Window window)
{
    constexpr long add = 1;
    constexpr long fromAnApplication = 1;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = add;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[3] = fromAnApplication;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x);
}

} // namespace testSupport
