// openbox found on PATH and started with a home of its own; ready once it frames a window;
// the maximise request as the EWMH names it.
#include "window_manager.h"

#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

using namespace harness;

namespace testSupport {

namespace {

// Whether the window manager has put `window` into a frame of its own.
bool framed(Display* x, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return parent != root;
}

} // namespace

WindowManager::WindowManager(const VirtualDisplay& display)
{
    const std::filesystem::path program = installedProgram("openbox");
    if (program.empty()) throw std::runtime_error("openbox is not installed (Debian's openbox package)");
    // openbox reads its settings from, and writes its log and sessions to, the folders
    // under HOME; the user's own settings could change what it does.
    openbox.emplace(program, home.path(), withHome(programEnvironment(&display), home.path()));

    // openbox claims the root window a few milliseconds before it has finished starting, and
    // a window whose mapping it is asked for in that time it never shows (measured: every one
    // mapped as soon as _NET_SUPPORTING_WM_CHECK appears). It is ready once it has framed a
    // window of ours, whose mapping is asked for again until it has.
    Display* x = display.connection();
    const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool ready = false;
    while (!ready && openbox->running() && std::chrono::steady_clock::now() < deadline) {
        XMapWindow(x, probe);
        XFlush(x);
        for (int i = 0; i < 10 && !ready; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ready = framed(x, probe);
        }
    }
    XDestroyWindow(x, probe);
    XSync(x, False);
    if (!ready) throw std::runtime_error("openbox did not start; its standard error:\n" + openbox->err());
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
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = fromAnApplication;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x);
}

} // namespace testSupport
