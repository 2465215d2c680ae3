// cube_scene's placement table and scene values: its main draws them, and the benchmarks
// and the in-process frame tests draw the same.
#pragma once

#include "scene_values.h"

#include <glm/glm.hpp>

extern const glm::vec3 cubePositions[10];

// The ten cubes of cubePositions, each turned 20 degrees more than the one before.
extern const SceneValues cubeScene;
