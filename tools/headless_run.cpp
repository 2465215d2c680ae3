// Runs cube_scene or cube_field on a private virtual X server with the software OpenGL 4.6
// driver, saves a screenshot of its window, sends Escape, and reports the exit status.
// For machines without a display; with one, start the program directly.
#include "harness.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

using namespace harness;
using namespace std::chrono_literals;

namespace {

int showAndEnd(const std::string& name)
{
    // The programs and their data beside this runner, as the build puts them, are the ones run;
    // the program starts there, and the screenshot is left there.
    const std::filesystem::path workDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path shot = workDir / (name + ".png");

    VirtualDisplay display;
    // The program writes to our own standard output and error as it would started directly,
    // the driver's complaints on standard error; our lines come once it has ended, so that the
    // screenshot and the status are the last lines a user sees (after cube_field's listing).
    // The environment is passed on, less what points at a display or a driver.
    SpawnOptions passedOn;
    passedOn.standardOutput = STDOUT_FILENO;
    passedOn.standardError = STDERR_FILENO;
    Process program(workDir / name, workDir, programEnvironment(&display), passedOn);
    const Window window = waitForWindow(display.connection(), program);
    std::optional<std::string> screenshot;
    if (window != noWindow) {
        // Let the light move a little after the first drawn frame, then take the picture.
        waitForDrawnFrame(display.connection(), window, program);
        std::this_thread::sleep_for(2s);
        if (capture(display.connection(), window).writePng(shot)) screenshot = shot.string();
    }
    // Escape stays down until the program has seen it, however long its frames take.
    const std::optional<int> exit =
        window == noWindow ? program.wait(30s) : holdKeyUntilExit(display.connection(), window, XK_Escape, program);
    // Failures of the run itself go to standard error, the screenshot and the status to
    // standard output.
    if (window == noWindow)
        std::cerr << name << " showed no window" << std::endl;
    else if (!screenshot)
        std::cerr << "could not save the screenshot" << std::endl;
    else
        std::cout << "screenshot: " << *screenshot << std::endl;
    if (!exit) {
        std::cerr << name << (window == noWindow ? " did not exit" : " did not exit after Escape") << std::endl;
        return 1;
    }
    std::cout << name << " exit status: " << *exit << std::endl;
    return *exit;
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
