// Runs cube_scene or cube_field on a private virtual X server with the software OpenGL 4.6
// driver, saves a screenshot of its window, sends Escape, and reports the exit status.
// For machines without a display; with one, start the program directly.
#include "harness.h"

#include <X11/keysym.h>

#include <iostream>
#include <thread>

using namespace harness;

int main(int argc, char** argv)
{
    const std::string name = argc > 1 ? argv[1] : "cube_scene";
    const std::filesystem::path workDir = programPath(name).parent_path();
    const std::filesystem::path shot = workDir / (name + ".png");

    VirtualDisplay display;
    Process program(programPath(name), workDir, programEnvironment(&display));
    const Window window = waitForWindow(display.connection(), program.pid());
    int status = 1;
    if (window == noWindow) {
        std::cout << name << " showed no window" << std::endl;
    } else {
        // Let the light move a little, then take the picture.
        waitForFrames(display.connection(), window, 3);
        std::this_thread::sleep_for(2s);
        if (capture(display.connection(), window).writePng(shot))
            std::cout << "screenshot: " << shot.string() << std::endl;
        else
            std::cout << "could not save the screenshot" << std::endl;
    }
    // Escape stays down until the program has seen it, however long its frames take.
    const std::optional<int> exit = window == noWindow ? program.wait(30s)
                                                       : holdKeyUntilExit(display.connection(), window, XK_Escape, program);
    std::cout << program.out() << program.err();
    if (exit) {
        status = *exit;
        std::cout << name << " exit status: " << status << std::endl;
    } else {
        std::cout << name << " did not exit after Escape" << std::endl;
    }
    return status;
}
