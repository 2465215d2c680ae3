// evilwm found on PATH and started with a home of its own; ready once it frames a window;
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
    const std::filesystem::path program = installedProgram("evilwm");
    if (program.empty()) throw std::runtime_error("evilwm is not installed (Debian's evilwm package)");
    // evilwm reads its settings from ~/.evilwmrc: the user's own could change what it does.
    // Its default font, "variable", is not among the X server's built-in fonts, and without
    // a font it will not start; it uses one only to show a window's size while it is dragged.
    evilwm.emplace(program, home.path(), withHome(programEnvironment(&display), home.path()),
                   SpawnOptions{{}, captureOutput, {"--fn", "fixed"}});

    // A window manager claims the root window before it has finished starting, and a window
    // mapped in that time may never be framed (openbox was seen to lose every one mapped as
    // soon as _NET_SUPPORTING_WM_CHECK appeared). It is ready once it has framed a window of
    // ours, whose mapping is asked for again until it has.
    Display* x = display.connection();
    const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool ready = false;
    while (!ready && evilwm->running() && std::chrono::steady_clock::now() < deadline) {
        XMapWindow(x, probe);
        XFlush(x);
        for (int i = 0; i < 10 && !ready; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ready = framed(x, probe);
        }
    }
    XDestroyWindow(x, probe);
    XSync(x, False);
    if (!ready) throw std::runtime_error("evilwm did not start; its standard error:\n" + evilwm->err());
}

void requestMaximize(Display* x, Window window, Maximize axis)
{
    constexpr long add = 1;
    constexpr long fromAnApplication = 1;
    const char* state = axis == Maximize::horizontally ? "_NET_WM_STATE_MAXIMIZED_HORZ" : "_NET_WM_STATE_MAXIMIZED_VERT";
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
