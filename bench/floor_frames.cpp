// floor_frames: the floor that start-up, peak memory and the drawing thread's instructions
// of cube_scene or cube_field (its argument, cube_scene if none) are measured against. It
// does the work the program must do and no more: the same window, viewer and frames on the
// same driver (the required-work frame: every uniform looked up by name as it is set, the
// matrices that never change worked out once), and for cube_field the same number of
// listing lines written plainly before the first frame.
#include "field.h"
#include "fixed_scenes.h"
#include "reference_frames.h"
#include "scene.h"
#include "viewer.h"

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

// cube_field's listing at its least: as many lines, the probe value first, each reaching
// standard output in a write of its own as each of the program's lines is flushed, but
// formatted by snprintf instead of the stream.
void writeListing(const FieldPositions& field)
{
    if (write(STDOUT_FILENO, "0\n", 2) != 2) return;
    char line[48];
    for (const glm::vec3& at : field) {
        const int length = std::snprintf(line, sizeof line, "%d,%d,%d\n", static_cast<int>(at.x),
                                         static_cast<int>(at.y), static_cast<int>(at.z));
        if (write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) != length) return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool onField = argc > 1 && std::string(argv[1]) == "cube_field";
    GLFWwindow* window = openWindow();
    if (!window) return 1;
    const Viewer viewer = setupViewer();
    const FieldPositions field = onField ? inProcess::fixedField() : FieldPositions{};
    const RequiredWorkFrame floor(viewer, onField ? fieldScene(field) : cubeScene);
    if (onField) writeListing(field);

    runFrames(window, [&floor] { floor.draw(); });
    return 0;
}
