// The table of judged frames and their reference files.
#include "frame_cases.h"

#include "camera.h"
#include "harness.h"

#include <stdexcept>

namespace testSupport {

void PrintTo(const FrameCase& frame, std::ostream* out) { *out << frame.name; }

// The light at the four quarters of its turn in cube_scene, where it stands beside, in
// front of (hiding cube 0), beside and behind the cubes near the origin; and at two
// opposite points in cube_field, which lights the whole field from two sides.
const std::vector<FrameCase>& frameCases()
{
    static const std::vector<FrameCase> cases = {
        {"cube_scene_light_0", "cube_scene", 0.0},
        {"cube_scene_light_quarter", "cube_scene", pi / 2},
        {"cube_scene_light_half", "cube_scene", pi},
        {"cube_scene_light_three_quarters", "cube_scene", 3 * pi / 2},
        {"cube_field_light_0", "cube_field", 0.0},
        {"cube_field_light_half", "cube_field", pi},
    };
    return cases;
}

FrameCase stoppedClockFrame(const std::string& program)
{
    for (const FrameCase& frame : frameCases())
        if (frame.program == program && frame.lightTime == 0.0) return frame;
    throw std::invalid_argument("no frame of " + program + " at light time 0");
}

std::filesystem::path referencePath(const FrameCase& frame)
{
    return harness::sourceDir() / "tests" / "frames" / (std::string(frame.name) + ".png");
}

} // namespace testSupport
