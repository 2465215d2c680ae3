// The program's window seen from outside, as a person meets it: found by its process,
// its title and size, its pixels, the frames it presents, keys pressed in it, the mouse and
// the window manager's close request.
#pragma once

#include "display.h"
#include "process.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// The top-level window of the process or of one it started (by _NET_WM_PID), in a window
// manager's frame or not, once it is mapped; noWindow if the process ends first or no window
// shows up in time.
Window waitForWindow(Display* x, Process& process, std::chrono::milliseconds timeout = std::chrono::seconds(60));
std::string windowTitle(Display* x, Window window);

// The window's property `name` if it has one of `type` ("STRING", "CARDINAL", ...) and
// `format`, as Xlib hands it over: a byte an item of format 8, a short of 16, a long of 32;
// nullopt if it has none such, or the server no longer has the window.
std::optional<std::string> windowProperty(Display* x, Window window, const char* name, const char* type, int format);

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

// Waits until the window has presented at least `frames` frames, seen by the damage that
// each presentation leaves on the window; false on timeout.
bool waitForFrames(Display* x, Window window, int frames, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Whether the window goes on presenting frames: more than the driver may still have in
// flight from frames drawn before (zink presents from a thread of its own, behind the
// program's swaps), within a time that a loaded machine leaves ample for them.
bool framesGoOn(Display* x, Window window);

// Waits until the window shows a drawn frame: a presentation that leaves something other
// than black. Mapping the window damages it, and the driver may present black frames
// before the first one it drew. False if the process ends first or the time is up.
bool waitForDrawnFrame(Display* x, Window window, Process& process,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Presses and releases a key as a person does: held for longer than a frame, so that even
// a program that looked at key state once per frame and kept no press would see it.
void pressKey(Display* x, Window window, unsigned long keysym,
              std::chrono::milliseconds hold = std::chrono::milliseconds(300));
void keyDown(Display* x, Window window, unsigned long keysym);
void keyUp(Display* x, unsigned long keysym);
// Presses and releases a key in one go: the two events leave in one request buffer, so the
// server hands them on together, and it has handled both when this returns. A program that
// reads its events once per frame gets the two in one frame, as with a tap shorter than one.
void tapKey(Display* x, Window window, unsigned long keysym);

// Holds the key down until the process ends (or the time is up) and then lets go, as a
// person does with a slow program: the key is down whenever the program looks at it,
// however long its frames take, so that ending a program does not rest on its keeping a
// press until read (tapKey is for testing that). Returns the process's wait() result.
std::optional<int> holdKeyUntilExit(Display* x, Window window, unsigned long keysym, Process& process,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A point on the screen, in the root window's coordinates.
struct Point {
    int x, y;
};

// The left mouse button pressed at `from`, the pointer moved to `to` in steps as a hand moves
// it, and the button let go there.
void drag(Display* x, Point from, Point to);
void click(Display* x, Point at);

// The close request a window manager sends: WM_PROTOCOLS carrying WM_DELETE_WINDOW.
void requestClose(Display* x, Window window);

} // namespace harness
