// Runs cube_scene or cube_field on a private virtual X server with the software OpenGL 4.6
// driver, saves a screenshot of its first drawn frame, sends Escape, and reports the exit
// status. For machines without a display; with one, start the program directly.
#include "display.h"
#include "process.h"
#include "window.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

using namespace harness;
using namespace std::chrono_literals;

namespace {

// A wait of the run: `usual`, or the milliseconds that `variable` gives. The tests shorten
// the waits that their cases sit out; nothing else sets them.
std::chrono::milliseconds waitOf(const char* variable, std::chrono::milliseconds usual)
{
    const char* value = std::getenv(variable);
    if (!value || !*value) return usual;
    char* end = nullptr;
    errno = 0;
    const unsigned long long milliseconds = std::strtoull(value, &end, 10);
    if (*end || errno || *value < '0' || *value > '9')
        throw std::runtime_error(std::string(variable) + " is not a number of milliseconds: " + value);
    return std::chrono::milliseconds(milliseconds);
}

int showAndEnd(const std::string& name)
{
    // The programs and their data beside this runner, as the build puts them, are the ones run;
    // the program starts there, and the screenshot is left there.
    const std::filesystem::path workDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path shot = workDir / (name + ".png");
    // Ample for the window and the first frame of 5000 cubes on a slow machine's software
    // driver, and for the program's end once it has seen Escape.
    const std::chrono::milliseconds showing = waitOf("HEADLESS_RUN_SHOW_MS", 60s);
    const std::chrono::milliseconds ending = waitOf("HEADLESS_RUN_END_MS", 30s);

    VirtualDisplay display;
    // The program writes to our own standard output and error as it would started directly,
    // the driver's complaints on standard error. Each line of ours comes as soon as it holds:
    // failures of the run on standard error, the screenshot and the status on standard
    // output, after cube_field's listing, which comes before its first frame.
    // The environment is passed on, less what points at a display or a driver.
    SpawnOptions passedOn;
    passedOn.standardOutput = STDOUT_FILENO;
    passedOn.standardError = STDERR_FILENO;
    Process program(workDir / name, workDir, programEnvironment(&display), passedOn);
    const Window window = waitForWindow(display.connection(), program, showing);
    bool saved = false;
    std::optional<int> exit;
    if (window == noWindow) {
        std::cerr << name << " showed no window" << std::endl;
        exit = program.wait(ending);
        if (!exit) std::cerr << name << " did not exit" << std::endl;
    } else {
        // The first frame it draws is its picture; a program whose frames stay black (a broken
        // shader) is taken as it shows once the wait is over.
        waitForDrawnFrame(display.connection(), window, program, showing);
        saved = capture(display.connection(), window).writePng(shot);
        if (saved)
            std::cout << "screenshot: " << shot.string() << std::endl;
        else
            std::cerr << "could not save the screenshot as " << shot.string() << std::endl;
        // Escape stays down until the program has seen it, however long its frames take.
        exit = holdKeyUntilExit(display.connection(), window, XK_Escape, program, ending);
        if (!exit) std::cerr << name << " did not exit after Escape" << std::endl;
    }
    if (!exit) return 1;
    std::cout << name << " exit status: " << *exit << std::endl;
    // The program's status; a run without its picture fails even where the program did not.
    return *exit != 0 || saved ? *exit : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // What stops the run before the program does (no scratch folder to be had, no Xvfb) is
    // one line and status 1, as the programs' own start-up failures are.
    try {
        return showAndEnd(argc > 1 ? argv[1] : "cube_scene");
    } catch (const std::exception& failure) {
        std::cerr << "headless_run: " << failure.what() << std::endl;
        return 1;
    }
}
