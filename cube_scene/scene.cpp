// cube_scene's fixed table of ten placements.
#include "scene.h"

// Constant placements and the scene values built on them; scene.h's extern declarations give both
// consts external linkage.
const glm::vec3 cubePositions[10] = {
    {0.0f, 0.0f, 0.0f},   {2.0f, 5.0f, -15.0f}, {-1.5f, -2.2f, -2.5f}, {-3.8f, -2.0f, -12.3f}, {2.4f, -0.4f, -3.5f},
    {-1.7f, 3.0f, -7.5f}, {1.3f, -2.0f, -2.5f}, {1.5f, 2.0f, -2.5f},   {1.5f, 0.2f, -1.5f},    {-1.3f, 1.0f, -1.5f},
};

// The 10 repeats the table's length and must change with it.
const SceneValues cubeScene{cubePositions, 10, 20.0f, 100.0f, glm::vec3(0.0f, 0.0f, -3.0f)};
