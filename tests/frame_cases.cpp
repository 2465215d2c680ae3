// The table of judged frames, and the scenes they draw: cube_scene's own, and cube_field's
// made by its own seeding and listing from the chosen clock.
#include "frame_cases.h"

#include "camera.h"
#include "field.h"
#include "fixed_clock.h"
#include "scene.h"

#include <chrono>
#include <random>
#include <stdexcept>

using namespace harness;

namespace testSupport {

namespace {

const FieldPositions& chosenField()
{
    static const FieldPositions positions = [] {
        const std::chrono::system_clock::time_point clock(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(chosenClock)));
        std::mt19937_64 engine(seedFromTime(clock));
        std::ostream nowhere(nullptr);
        FieldPositions field{};
        generateField(engine, nowhere, field);
        return field;
    }();
    return positions;
}

} // namespace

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

const FrameCase& stoppedClockFrame(const std::string& program)
{
    for (const FrameCase& frame : frameCases())
        if (frame.program == program && frame.lightTime == 0.0) return frame;
    throw std::invalid_argument("no frame of " + program + " at light time 0");
}

std::filesystem::path referencePath(const FrameCase& frame)
{
    return sourceDir() / "tests" / "frames" / (std::string(frame.name) + ".png");
}

Image drawFrame(InProcessViewer& viewer, const FrameCase& frame)
{
    static const SceneValues field = fieldScene(chosenField());
    return viewer.draw(std::string(frame.program) == "cube_scene" ? cubeScene : field, frame.lightTime);
}

} // namespace testSupport
