// The fixed field, seeded and listed by cube_field's own functions.
#include "fixed_scenes.h"

#include "scene.h"

#include <chrono>
#include <ostream>
#include <random>
#include <stdexcept>

namespace inProcess {

const FieldPositions& fixedField()
{
    // Made on the first call and kept, so every caller shares one field and the reference stays
    // good.
    static const FieldPositions positions = [] {
        const std::chrono::system_clock::time_point clock(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(chosenClock)));
        std::mt19937_64 engine(seedFromTime(clock));
        // With no buffer behind it, the stream discards whatever generateField writes.
        std::ostream nowhere(nullptr);
        FieldPositions field{};
        generateField(engine, nowhere, field);
        return field;
    }();
    return positions;
}

const SceneValues& fixedScene(const std::string& program)
{
    // Built on the first call whatever `program` is, even for "cube_scene" or a name that then
    // throws.
    static const SceneValues field = fieldScene(fixedField());
    if (program == "cube_scene") return cubeScene;
    if (program == "cube_field") return field;
    throw std::invalid_argument("no program " + program);
}

} // namespace inProcess
