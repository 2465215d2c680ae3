// A private virtual X server for the programs the harness runs, and the environment that
// points a child (or this process) at it with the OpenGL driver of choice.
#pragma once

#include "temp_dir.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// Xlib's own header defines macros (None, Bool, Status) that clash with GoogleTest, so
// only its two handle types are named here.
struct _XDisplay; // Xlib's own name for its connection type

namespace harness {

using Display = _XDisplay;
using Window = unsigned long;
constexpr Window noWindow = 0;

// An Xvfb of our own on a display number it picks itself (-displayfd), so a user's or
// another test's display is never touched. Stopped when this goes away.
class VirtualDisplay {
public:
    // Xvfb's arguments for its screens: one of depth 24 unless told otherwise (another depth,
    // or several screens that +xinerama joins).
    explicit VirtualDisplay(const std::vector<std::string>& screens = {"-screen", "0", "1920x1080x24"});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return displayName; }
    Display* connection() const { return x; }
    const std::filesystem::path& runtimeDir() const { return runtime.path(); }
    // Closes our connection and kills the server now, as a crashing X server would go, but
    // without leaving its socket in /tmp.
    void stopServer();

private:
    TempDir runtime{"xdg-"};
    pid_t server = -1;
    std::string displayName;
    Display* x = nullptr;
};

// The socket in /tmp by which clients reach the X server of a display ":N".
std::filesystem::path serverSocket(const std::string& display);

// How a child sees its display: with the software OpenGL 4.6 driver (zink on lavapipe),
// with Mesa's default driver (which offers only 4.5), or with no display at all.
enum class Driver { zink, mesaDefault, noDisplay };
std::vector<std::string> programEnvironment(const VirtualDisplay* display, Driver driver = Driver::zink);

// Sets the same variables in this process, for tests that open a context themselves.
void useDisplayInProcess(const VirtualDisplay& display);

} // namespace harness
