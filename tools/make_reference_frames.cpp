// Draws the frames that the whole-frame tests judge, the way the tests draw them (the
// viewer in this process, on a private display, set up with the frame's test.png, at the
// table's light times, with GLFW's timer stopped), and writes each as the reference picture
// the tests compare with: after an intended change of the picture, and looked at before it
// is committed.
#include "fixed_scenes.h"
#include "frame_cases.h"
#include "harness.h"
#include "in_process_viewer.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: make_reference_frames OUTPUT_DIRECTORY\n");
        return 2;
    }
    try {
        const harness::VirtualDisplay display;
        for (const inProcess::FrameCase& frame : inProcess::frameCases()) {
            // Set up anew for each frame, with its own test.png.
            inProcess::InProcessViewer viewer(display, inProcess::textureOf(frame));
            const std::filesystem::path path = argv[1] / inProcess::referencePath(frame).filename();
            const SceneValues& scene = inProcess::fixedScene(inProcess::programNamed(frame.program));
            if (!viewer.draw(scene, frame.lightTime).writePng(path)) {
                std::printf("could not write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
        }
    } catch (const std::exception& e) {
        std::printf("make_reference_frames: %s\n", e.what());
        return 1;
    }
    return 0;
}
