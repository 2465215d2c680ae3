// The program's window through Xlib: found by _NET_WM_PID, read with XGetImage, its frames
// counted by XDamage, keys and the mouse driven by XTest.
#include "window.h"

#include "wait.h"

#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <stb_image_write.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace harness {

using namespace std::chrono_literals;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::optional<unsigned long> windowPid(Display* x, Window window)
{
    const std::optional<std::string> value = windowProperty(x, window, "_NET_WM_PID", "CARDINAL", 32);
    unsigned long pid = 0;
    if (!value || value->size() < sizeof pid) return std::nullopt;
    std::memcpy(&pid, value->data(), sizeof pid);
    return pid;
}

// Whether pid is the ancestor or was started by it, directly or not (a script that runs the
// program as its child, as make run does).
bool startedBy(unsigned long pid, pid_t ancestor)
{
    // Climbs from parent to parent: for a window of pid 120 whose parent is a script with pid 110,
    // ancestor 110 matches on the second round. Reaching pid 1 or 0 means no match.
    while (pid > 1) {
        if (pid == static_cast<unsigned long>(ancestor)) return true;
        const std::vector<std::string> fields = processStat(static_cast<pid_t>(pid)).fields;
        // The process ended during the climb, so its parent can no longer be read.
        if (fields.size() < 2) return false;
        pid = std::stoul(fields[1]);
    }
    return false;
}

// The mapped window of the ancestor or of a process it started, among the children of
// `parent` and their children, `depth` levels down.
Window mappedWindowOf(Display* x, Window parent, pid_t ancestor, int depth)
{
    Window root, grandparent;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = noWindow;
    if (!XQueryTree(x, parent, &root, &grandparent, &children, &count)) return noWindow;
    for (unsigned int i = 0; i < count && found == noWindow; ++i) {
        XWindowAttributes attributes;
        const std::optional<unsigned long> pid = windowPid(x, children[i]);
        // IsViewable also requires every window above it to be mapped. A window that fails this
        // test still has its children searched while depth allows.
        if (pid && startedBy(*pid, ancestor) && XGetWindowAttributes(x, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
        else if (depth > 1)
            found = mappedWindowOf(x, children[i], ancestor, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

} // namespace

Window waitForWindow(Display* x, Process& process, std::chrono::milliseconds timeout)
{
    Window found = noWindow;
    waitUntil(timeout, 50ms, [&] {
        if (!process.running()) return true;
        // A window manager puts each top-level window into a frame of its own: the window is
        // then a child of a child of the root, or one level further down where the frame
        // holds it in a window of its own.
        found = mappedWindowOf(x, DefaultRootWindow(x), process.pid(), 3);
        return found != noWindow;
    });
    return found;
}

// WM_NAME, as XFetchName reads it.
std::string windowTitle(Display* x, Window window)
{
    return windowProperty(x, window, "WM_NAME", "STRING", 8).value_or("");
}

std::optional<std::string> windowProperty(Display* x, Window window, const char* name, const char* type, int format)
{
    constexpr long mostRead = 1L << 20; // in 32-bit units, 4 MiB: the whole of any property read here
    const Atom wanted = XInternAtom(x, type, False);
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> value;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, mostRead, False, wanted, &actualType,
                           &actualFormat, &count, &after, &data) == Success &&
        data && actualType == wanted && actualFormat == format) {
        const std::size_t itemSize = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
        value.emplace(reinterpret_cast<const char*>(data), count * itemSize);
    }
    if (data) XFree(data);
    return value;
}

Size windowSize(Display* x, Window window)
{
    // Zeroed first, so that a failed query gives 0 by 0 rather than stray values.
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    return {attributes.width, attributes.height};
}

Rgb Image::at(int column, int row) const
{
    // Rows are packed without padding, three bytes a pixel: with width 640, column 5 of row 2
    // starts at (2 * 640 + 5) * 3 = 3855. The caller keeps column and row inside the image.
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(row) * width + column) * 3];
    return {p[0], p[1], p[2]};
}

bool Image::writePng(const fs::path& path) const
{
    // stb_image_write's own file output takes no notice of a write that fails (a full disk):
    // the bytes go through a stream, which keeps the failure.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto put = [](void* stream, void* bytes, int size) {
        static_cast<std::ofstream*>(stream)->write(static_cast<const char*>(bytes), size);
    };
    const bool encoded = out && stbi_write_png_to_func(put, &out, width, height, 3, rgb.data(), width * 3) != 0;
    out.close();
    return encoded && !out.fail();
}

Image capture(Display* x, Window window)
{
    const Size size = windowSize(x, window);
    Image image;
    XImage* shot = XGetImage(x, window, 0, 0, size.width, size.height, AllPlanes, ZPixmap);
    if (!shot) return image;
    image.width = size.width;
    image.height = size.height;
    image.rgb.resize(static_cast<std::size_t>(size.width) * size.height * 3);
    // A 24-bit TrueColor visual: channels sit at the positions of their masks.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        // Shifts by the number of zero bits below the mask: for mask 0xff00 that is 8, so pixel
        // 0x336699 gives 0x66. A mask of 0 would never show a set bit, so the loop tests for it.
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<std::uint8_t>((pixel >> shift) & 0xff);
    };
    for (int row = 0; row < size.height; ++row)
        for (int column = 0; column < size.width; ++column) {
            const unsigned long pixel = XGetPixel(shot, column, row);
            std::uint8_t* out = &image.rgb[(static_cast<std::size_t>(row) * size.width + column) * 3];
            out[0] = channel(pixel, shot->red_mask);
            out[1] = channel(pixel, shot->green_mask);
            out[2] = channel(pixel, shot->blue_mask);
        }
    XDestroyImage(shot);
    return image;
}

namespace {

// Calls onDamage for each presentation seen until it returns false or the time is up.
template <typename OnDamage>
void watchDamage(Display* x, Window window, std::chrono::milliseconds during, OnDamage onDamage)
{
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(x, &eventBase, &errorBase)) return;
    // This report level sends an event only when the damage goes from empty to non-empty. Each
    // event must therefore be answered with XDamageSubtract, or no further one comes.
    const Damage damage = XDamageCreate(x, window, XDamageReportNonEmpty);
    // A new damage object reports what the window already shows at once: that report is no
    // presentation, so only those from here on count.
    XSync(x, False);
    XEvent created;
    while (XCheckTypedEvent(x, eventBase + XDamageNotify, &created)) {
    }
    XDamageSubtract(x, damage, None, None);
    XFlush(x);
    const auto deadline = Clock::now() + during;
    bool more = true;
    while (more && Clock::now() < deadline) {
        // Xlib may already have read events into its own queue, where poll cannot see them, so the
        // queue is emptied before each poll. Events of other types are dropped here.
        while (more && XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == eventBase + XDamageNotify) {
                XDamageSubtract(x, damage, None, None);
                more = onDamage();
            }
        }
        if (!more) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd fd{ConnectionNumber(x), POLLIN, 0};
        // A negative timeout would make poll wait without end, so a deadline just passed counts as
        // 0.
        poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    }
    XDamageDestroy(x, damage);
    XSync(x, False);
}

} // namespace

bool waitForFrames(Display* x, Window window, int frames, std::chrono::milliseconds timeout)
{
    int seen = 0;
    // With frames at 3 the callback returns true, true, false, and the watch ends at the third.
    // Draws that fall between two subtractions merge into one report, so seen can be lower than
    // the number drawn.
    watchDamage(x, window, timeout, [&] { return ++seen < frames; });
    return seen >= frames;
}

bool framesGoOn(Display* x, Window window) { return waitForFrames(x, window, 5); }

bool waitForDrawnFrame(Display* x, Window window, Process& process, std::chrono::milliseconds timeout)
{
    // Each look waits up to a second for a presentation of its own: no sleep between them.
    bool drawn = false;
    waitUntil(timeout, 0ms, [&] {
        if (!process.running()) return true;
        if (!waitForFrames(x, window, 1, 1s)) return false;
        const Image image = capture(x, window);
        drawn = std::any_of(image.rgb.begin(), image.rgb.end(), [](std::uint8_t v) { return v != 0; });
        return drawn;
    });
    return drawn;
}

void pressKey(Display* x, Window window, unsigned long keysym, std::chrono::milliseconds hold)
{
    keyDown(x, window, keysym);
    std::this_thread::sleep_for(hold);
    keyUp(x, keysym);
}

void keyDown(Display* x, Window window, unsigned long keysym)
{
    // XTest keys go to whichever window has the focus, so it is set first. The window must be
    // viewable, or the server answers with an error.
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, keysym), True, CurrentTime);
    XFlush(x);
}

void keyUp(Display* x, unsigned long keysym)
{
    // The server holds one key state for all clients, so no window is named and this works after
    // the window has gone.
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, keysym), False, CurrentTime);
    XFlush(x);
}

void tapKey(Display* x, Window window, unsigned long keysym)
{
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(x, keysym);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XSync(x, False);
}

std::optional<int> holdKeyUntilExit(Display* x, Window window, unsigned long keysym, Process& process,
                                    std::chrono::milliseconds timeout)
{
    keyDown(x, window, keysym);
    const std::optional<int> status = process.wait(timeout);
    // Released after a timeout too, or the key would stay down for whatever uses the display next.
    keyUp(x, keysym);
    return status;
}

void drag(Display* x, Point from, Point to)
{
    constexpr int steps = 10;
    constexpr unsigned int left = 1;
    // Screen -1 means the one the pointer is on; the coordinates count from the root window's
    // corner, not the program's.
    XTestFakeMotionEvent(x, -1, from.x, from.y, CurrentTime);
    XTestFakeButtonEvent(x, left, True, CurrentTime);
    XFlush(x);
    for (int step = 1; step <= steps; ++step) {
        std::this_thread::sleep_for(20ms);
        // Multiplying before dividing keeps the steps even in whole numbers: over 25 pixels step 3
        // moves 75 / 10 = 7, and step 10 lands exactly on the target.
        XTestFakeMotionEvent(x, -1, from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps,
                             CurrentTime);
        XFlush(x);
    }
    std::this_thread::sleep_for(20ms);
    XTestFakeButtonEvent(x, left, False, CurrentTime);
    XFlush(x);
}

// A drag of no length: the button stays down for about 220 ms, ten steps and the last pause of 20
// ms each.
void click(Display* x, Point at) { drag(x, at, at); }

void requestClose(Display* x, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    // Format 32 selects the data.l view of the message, filled in below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window. This
    // only asks: the program decides whether to close, so callers wait for its exit separately.
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
}

} // namespace harness
