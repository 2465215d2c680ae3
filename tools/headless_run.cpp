// Runs cube_scene or cube_field on a private virtual X server with the software OpenGL 4.6
// driver, saves a screenshot of its window, sends Escape, and reports the exit status.
// For machines without a display; with one, start the program directly.
#include "harness.h"

#include <X11/keysym.h>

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
    const std::filesystem::path workDir = programPath(name).parent_path();
    const std::filesystem::path shot = workDir / (name + ".png");

    VirtualDisplay display;
    Process program(programPath(name), workDir, programEnvironment(&display));
    const Window window = waitForWindow(display.connection(), program);
    std::string outcome;
    if (window == noWindow) {
        outcome = name + " showed no window";
    } else {
        // Let the light move a little after the first drawn frame, then take the picture.
        waitForDrawnFrame(display.connection(), window, program);
        std::this_thread::sleep_for(2s);
        outcome = capture(display.connection(), window).writePng(shot) ? "screenshot: " + shot.string()
                                                                         : std::string("could not save the screenshot");
    }
    // Escape stays down until the program has seen it, however long its frames take.
    const std::optional<int> exit = window == noWindow ? program.wait(30s)
                                                       : holdKeyUntilExit(display.connection(), window, XK_Escape, program);
    // The program's own output first (cube_field's listing is 5001 lines), so that the
    // screenshot and the status are the last lines a user sees.
    std::cout << program.out() << program.err() << outcome << std::endl;
    if (!exit) {
        std::cout << name << " did not exit after Escape" << std::endl;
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
