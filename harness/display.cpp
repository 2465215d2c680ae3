// Starting and stopping a private Xvfb, and the variables that lead a child to it.
#include "display.h"

#include "process.h"
#include "wait.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace harness {

using namespace std::chrono_literals;

namespace {

// Our Xlib connection must not kill the test when the server goes away or a window
// vanishes under a request.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Mesa's zink driver on the lavapipe Vulkan device: a real OpenGL 4.6 core context without a GPU.
const std::pair<const char*, const char*> softwareOpenGl46[] = {{"MESA_LOADER_DRIVER_OVERRIDE", "zink"},
                                                                {"LIBGL_ALWAYS_SOFTWARE", "1"}};

} // namespace

VirtualDisplay::VirtualDisplay(const std::vector<std::string>& screens)
{
    XSetErrorHandler(ignoreXError);

    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    const std::string fd = std::to_string(ready[1]);
    std::vector<const char*> argv{"Xvfb", "-displayfd", fd.c_str()};
    for (const std::string& argument : screens) argv.push_back(argument.c_str());
    argv.insert(argv.end(), {"-nolisten", "tcp", "-noreset", nullptr});
    const pid_t parent = getpid();
    server = fork();
    if (server == 0) {
        // Asked as politely as the destructor asks, Xvfb removes its socket in /tmp.
        endWithParent(parent, SIGTERM);
        close(ready[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execvp("Xvfb", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(ready[1]);
    // Xvfb writes the display number it chose once it accepts connections.
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    displayName = ":" + number;
    x = XOpenDisplay(displayName.c_str());
    if (!x) throw std::runtime_error("cannot connect to " + displayName);
}

VirtualDisplay::~VirtualDisplay()
{
    if (x) XCloseDisplay(x);
    if (server > 0) {
        // Asked politely, Xvfb removes its lock and socket; a server that does not
        // finish in time must not hang the test.
        kill(server, SIGTERM);
        if (!waitUntil(10s, 20ms, [this] { return waitpid(server, nullptr, WNOHANG) != 0; })) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
    }
}

void VirtualDisplay::stopServer()
{
    // Our own connection goes first: Xlib would end this process on a lost server.
    if (x) XCloseDisplay(x);
    x = nullptr;
    if (server > 0) {
        // A killed server leaves its socket in /tmp. Removed while the server lives, it cannot
        // be another's: no other server takes the display number until this one has gone.
        std::error_code ignored;
        std::filesystem::remove(serverSocket(displayName), ignored);
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    server = -1;
}

std::filesystem::path serverSocket(const std::string& display) { return "/tmp/.X11-unix/X" + display.substr(1); }

std::vector<std::string> programEnvironment(const VirtualDisplay* display, Driver driver)
{
    // Start from our own environment, less anything that points at a display or a driver.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env = without(std::move(env),
                  {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "MESA_", "LIBGL_", "GALLIUM_", "XAUTHORITY="});
    if (driver == Driver::noDisplay || !display) return env;
    env.push_back("DISPLAY=" + display->name());
    env.push_back("XDG_RUNTIME_DIR=" + display->runtimeDir().string());
    if (driver == Driver::zink)
        for (const auto& [name, value] : softwareOpenGl46) env.push_back(std::string(name) + "=" + value);
    return env;
}

void useDisplayInProcess(const VirtualDisplay& display)
{
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", display.runtimeDir().c_str(), 1);
    for (const auto& [name, value] : softwareOpenGl46) setenv(name, value, 1);
}

} // namespace harness
