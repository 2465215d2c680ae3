// floor_frames: the benchmarks' floor frame as a program of its own, the floor for peak
// memory of cube_scene or cube_field (its argument, cube_scene if none): the same window,
// viewer and draws on the same driver, with every matrix and location worked out once.
#include "field.h"
#include "reference_frames.h"
#include "scene.h"
#include "viewer.h"

#include <string>

int main(int argc, char** argv)
{
    const std::string program = argc > 1 ? argv[1] : "cube_scene";
    GLFWwindow* window = openWindow();
    if (!window) return 1;
    const Viewer viewer = setupViewer();
    const FieldPositions field = benchField();
    const FloorFrame floor(viewer, program == "cube_field" ? fieldScene(field) : cubeScene);

    runFrames(window, [&floor] { floor.draw(); });
    return 0;
}
