// openbox found on PATH and started with a home of its own; ready once it has claimed the
// root window (_NET_SUPPORTING_WM_CHECK); the maximise request as the EWMH names it.
#include "window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace harness;

namespace testSupport {

namespace {

std::filesystem::path onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool claimsRoot(Display* x)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool claimed = XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False),
                                            0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                            &data) == Success &&
                         count == 1;
    if (data) XFree(data);
    return claimed;
}

} // namespace

WindowManager::WindowManager(const VirtualDisplay& display)
{
    const std::filesystem::path program = onPath("openbox");
    if (program.empty()) throw std::runtime_error("openbox is not installed (Debian's openbox package)");
    // openbox reads its settings from, and writes its log and sessions to, the folders
    // under HOME; the user's own settings could change what it does.
    std::vector<std::string> environment;
    for (const std::string& entry : programEnvironment(&display))
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
            entry.rfind("XDG_CACHE_HOME=", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0)
            environment.push_back(entry);
    environment.push_back("HOME=" + home.path().string());
    openbox.emplace(program, home.path(), environment);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!claimsRoot(display.connection())) {
        if (!openbox->running() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("openbox did not start; its standard error:\n" + openbox->err());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
