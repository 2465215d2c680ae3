// The per-program part of a frame: the cubes a program places and the values it draws them
// with. Free of GL, so a program's own data builds with nothing but glm.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>

struct SceneValues {
    const glm::vec3* positions; // placement list, drawn in index order
    std::uint16_t count;
    float rotationStep; // degrees per cube index
    float farPlane;
    // Sent as "viewPos" for the lighting. A fixed vector of each program, not the eye: the
    // eye sits at (0, 0, 3) in both programs (see viewMatrix).
    glm::vec3 viewerPosition;
};
