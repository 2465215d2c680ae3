// The camera both programs look through, worked out independently of them: eye at (0, 0, 3)
// looking down -z, 45 degree vertical field of view, 16:9, near 0.1, a 1280 x 720 window.
// The far plane (100 in cube_scene, 200 in cube_field) changes only depth, not where a point
// lands, so one value serves both.
#pragma once

#include <glm/glm.hpp>

#include <optional>

namespace testSupport {

// The window both programs open, in pixels.
constexpr int windowWidth = 1280;
constexpr int windowHeight = 720;
constexpr double pi = 3.14159265358979323846;
constexpr double verticalFieldOfView = 45.0; // degrees
constexpr double nearPlane = 0.1;
constexpr double farPlane = 100.0; // cube_scene's; where points land does not depend on it
inline const glm::dvec3 eye(0.0, 0.0, 3.0);

glm::dmat4 viewProjection();

// A window pixel; row 0 is the top row.
struct Pixel {
    int column;
    int row;
};

// Where a world point lands in the window; nullopt when behind the eye or off the window.
std::optional<Pixel> project(const glm::dvec3& world);
// The same for a point a test takes to be in view: std::out_of_range, naming it, if it is not.
Pixel projectInView(const glm::dvec3& world);

// The unit direction from the eye through a point of the window, given in pixels from its
// top left corner (a pixel's centre is half a pixel in).
glm::dvec3 rayThrough(double column, double row);

// Where a ray, given in a box's own space, enters the box [-half, half]^3 about the origin:
// the distance along it (infinity if it misses) and the outward normal of the face it
// crosses there (zero if it starts inside).
struct BoxEntry {
    double distance;
    glm::dvec3 normal;
};
BoxEntry enterBox(const glm::dvec3& origin, const glm::dvec3& direction, double half = 0.5);

} // namespace testSupport
