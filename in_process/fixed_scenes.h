// Both programs' scenes as the judged frames, the tests that stop cube_field's clock and
// the benchmarks draw them: cube_scene's own table, and cube_field's field of one chosen
// clock, made as the program makes it.
#pragma once

#include "field.h"
#include "scene_values.h"

#include <cstdint>
#include <string>

namespace inProcess {

// A wall clock, 2024-05-01 12:00:00.903210789 UTC, that gives a field whose last listed cube
// shows whole in the lower left, in front of everything near it and mostly clear of the
// marker's path, with several cubes nearer than 25 and more beyond a depth of 101.
constexpr std::int64_t chosenClock = 1714564800903210789;

// The field cube_field makes when its wall clock reads chosenClock.
const FieldPositions& fixedField();

// The two programs, whose scenes are drawn here.
enum class Program { cubeScene, cubeField };

// The program of an executable's name, "cube_scene" or "cube_field", as tables that also
// start the programs give it; std::invalid_argument for any other name.
Program programNamed(const std::string& name);

// The scene `program` draws: cube_scene's table, or cube_field's with the fixed field.
const SceneValues& fixedScene(Program program);

} // namespace inProcess
