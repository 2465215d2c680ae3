// What the tests need to run the real programs as a user would: a private virtual X
// server, a scratch working directory, a child process with its output captured, and the
// window seen from outside (its title, size, pixels, presented frames, keys, close request).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Xlib's own header defines macros (None, Bool, Status) that clash with GoogleTest, so
// only its two handle types are named here.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name for its connection type

namespace harness {

using namespace std::chrono_literals;
using Display = _XDisplay;
using Window = unsigned long;
constexpr Window noWindow = 0;

// Paths fixed at build time.
std::filesystem::path sourceDir();
std::filesystem::path programPath(const std::string& name); // "cube_scene" or "cube_field"

// An Xvfb of our own on a display number it picks itself (-displayfd), so a user's or
// another test's display is never touched. Stopped when this goes away.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return displayName; }
    Display* connection() const { return x; }
    const std::filesystem::path& runtimeDir() const { return runtime; }
    // Closes our connection and kills the server now, as a crashing X server would go.
    void stopServer();

private:
    pid_t server = -1;
    std::string displayName;
    std::filesystem::path runtime;
    Display* x = nullptr;
};

// How a child sees its display: with the software OpenGL 4.6 driver (zink on lavapipe),
// with Mesa's default driver (which offers only 4.5), or with no display at all.
enum class Driver { zink, mesaDefault, noDisplay };
std::vector<std::string> programEnvironment(const VirtualDisplay* display, Driver driver = Driver::zink);

// Sets the same variables in this process, for tests that open a context themselves.
void useDisplayInProcess(const VirtualDisplay& display);

// A fresh directory under /tmp, removed with everything in it when this goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir; }
    // Copies Shaders/ and test.png from the source tree.
    void copyData() const;
    void write(const std::string& relative, const std::string& content) const;
    void remove(const std::string& relative) const;

private:
    std::filesystem::path dir;
};

std::string readFile(const std::filesystem::path& path);

// A child process started in a given working directory and environment, its standard
// output and error going to files. Killed if still running when this goes away.
struct SpawnOptions;

class Process {
public:
    Process(const std::filesystem::path& executable, const std::filesystem::path& workDir,
            const std::vector<std::string>& environment);
    // The same with a different user or standard output (see SpawnOptions).
    Process(const std::filesystem::path& executable, const std::filesystem::path& workDir,
            const std::vector<std::string>& environment, const SpawnOptions& options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return child; }
    // The exit status, or 128 + signal number if a signal ended it; nullopt on timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();
    std::string out() const;
    std::string err() const;

private:
    pid_t child = -1;
    std::optional<int> status;
    TempDir capture;
};

// The top-level window of the process (by _NET_WM_PID), once it is mapped; noWindow if the
// process ends first or no window shows up in time.
Window waitForWindow(Display* x, Process& process, std::chrono::milliseconds timeout = 60s);
std::string windowTitle(Display* x, Window window);

struct Size {
    int width;
    int height;
};
Size windowSize(Display* x, Window window);

struct Rgb {
    int r, g, b;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows top-down
    Rgb at(int column, int row) const;
    bool writePng(const std::filesystem::path& path) const;
};
Image capture(Display* x, Window window);

// Counts the frames the window presents during the given time, by the damage that each
// presentation leaves on the window.
int countFrames(Display* x, Window window, std::chrono::milliseconds during);

// Waits until the window has presented at least `frames` frames; false on timeout.
bool waitForFrames(Display* x, Window window, int frames, std::chrono::milliseconds timeout = 60s);

// Waits until the window shows a drawn frame: a presentation that leaves something other
// than black. Mapping the window damages it, and the driver may present black frames
// before the first one it drew. False if the process ends first or the time is up.
bool waitForDrawnFrame(Display* x, Window window, Process& process, std::chrono::milliseconds timeout = 60s);

// Presses and releases a key as a person does: held for longer than a frame, since the
// programs look at key state once per frame.
void pressKey(Display* x, Window window, unsigned long keysym, std::chrono::milliseconds hold = 300ms);
void keyDown(Display* x, Window window, unsigned long keysym);
void keyUp(Display* x, unsigned long keysym);

// Holds the key down until the process ends (or the time is up) and then lets go, as a
// person does with a slow program: one that looks at key state once per frame sees the
// key however long its frames take. Returns the process's wait() result.
std::optional<int> holdKeyUntilExit(Display* x, Window window, unsigned long keysym, Process& process,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The close request a window manager sends: WM_PROTOCOLS carrying WM_DELETE_WINDOW.
void requestClose(Display* x, Window window);

// A user to run a child as when file modes must matter: root reads anything.
struct User {
    uid_t uid;
    gid_t gid;
};
// "nobody" when the tests run as root; nullopt otherwise (the tests are unprivileged already).
std::optional<User> unprivilegedUser();
// Makes a private directory of ours (a TempDir, the display's runtime dir) that user's own.
void handOver(const std::filesystem::path& dir, const User& user);

constexpr int captureOutput = -2; // standard output to a file, read back with out()
constexpr int closedOutput = -1;  // the child starts with descriptor 1 closed
struct SpawnOptions {
    std::optional<User> user;           // drop to this user before the program starts, which runs a copy of it
    int standardOutput = captureOutput; // captureOutput, closedOutput or a descriptor to hand over
};

// Read from /proc while the process lives (or is not yet reaped); nullopt once it is gone.
std::optional<long> peakResidentKiB(pid_t pid);    // VmHWM
std::optional<double> cpuSeconds(pid_t pid);       // user + system time

} // namespace harness
