// The fixed field, seeded and listed by cube_field's own functions.
#include "fixed_scenes.h"

#include "scene.h"

#include <chrono>
#include <ostream>
#include <random>
#include <stdexcept>

namespace inProcess {

// The field is made on the first call and kept, so every caller gets a reference to the same one.
const FieldPositions& fixedField()
{
    static const FieldPositions positions = [] {
        // The system clock's tick may be coarser than a nanosecond, so the conversion has to be
        // explicit; a coarser tick would cut off the last digits of chosenClock.
        const std::chrono::system_clock::time_point clock(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(chosenClock)));
        std::mt19937_64 engine(seedFromTime(clock));
        // A stream without a buffer drops whatever is written to it.
        std::ostream nowhere(nullptr);
        FieldPositions field{};
        generateField(engine, nowhere, field);
        return field;
    }();
    return positions;
}

Program programNamed(const std::string& name)
{
    if (name == "cube_scene") return Program::cubeScene;
    if (name == "cube_field") return Program::cubeField;
    throw std::invalid_argument("no program " + name);
}

const SceneValues& fixedScene(Program program)
{
    // Set up on the first call for either program, even when cubeScene is asked for.
    static const SceneValues field = fieldScene(fixedField());
    switch (program) {
    case Program::cubeScene: return cubeScene;
    case Program::cubeField: return field;
    }
    // Reached only by a value cast to Program that names neither enumerator.
    throw std::invalid_argument("no such program");
}

} // namespace inProcess
