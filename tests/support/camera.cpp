// The shared camera's projection and rays, through glm's own perspective and look-at, and
// where a ray meets a box.
#include "camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace testSupport {

// Takes world coordinates to clip space. The aspect ratio is fixed at 16:9, so the result does not
// follow a window of other proportions.
glm::dmat4 viewProjection()
{
    const glm::dmat4 projection = glm::perspective(glm::radians(verticalFieldOfView), 16.0 / 9.0, nearPlane, farPlane);
    const glm::dmat4 view = glm::lookAt(eye, glm::dvec3(0.0, 0.0, 0.0), glm::dvec3(0.0, 1.0, 0.0));
    return projection * view;
}

std::optional<Pixel> project(const glm::dvec3& world)
{
    static const glm::dmat4 toClip = viewProjection();
    const glm::dvec4 clip = toClip * glm::dvec4(world, 1.0);
    // At w of zero or less the point is level with the eye or behind it, and the divide below
    // would fail or mirror it into view.
    if (clip.w <= 0.0) return std::nullopt;
    const double x = (clip.x / clip.w + 1.0) / 2.0 * windowWidth;
    // Clip space has y upwards and rows count downwards, hence the flip: y/w of 1 gives row 0.
    const double y = (1.0 - clip.y / clip.w) / 2.0 * windowHeight;
    // Floor, not a bare cast: -0.5 must become -1 and be rejected below, where truncation would
    // make it column 0.
    const Pixel pixel{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    if (pixel.column < 0 || pixel.column >= windowWidth || pixel.row < 0 || pixel.row >= windowHeight)
        return std::nullopt;
    return pixel;
}

Pixel projectInView(const glm::dvec3& world)
{
    const std::optional<Pixel> pixel = project(world);
    if (!pixel)
        throw std::out_of_range("(" + std::to_string(world.x) + ", " + std::to_string(world.y) + ", " +
                                std::to_string(world.z) + ") is not in view");
    return *pixel;
}

// Undoes the mapping in project() for a point on the far plane. Whole numbers are pixel edges, so
// a pixel's centre is at column + 0.5, row + 0.5.
glm::dvec3 rayThrough(double column, double row)
{
    // Worked out once: the ray casts ask for hundreds of thousands of rays.
    static const glm::dmat4 toWorld = glm::inverse(viewProjection());
    const double x = column / windowWidth * 2.0 - 1.0;
    const double y = 1.0 - row / windowHeight * 2.0;
    const glm::dvec4 far = toWorld * glm::dvec4(x, y, 1.0, 1.0);
    return glm::normalize(glm::dvec3(far) / far.w - eye);
}

// Clips the ray against the three pairs of faces of a box centred on the origin. From (0, 0, 5)
// along (0, 0, -1) with half 1, z gives 6 and 4, swapped to 4 and 6: entry at 4, normal +z.
BoxEntry enterBox(const glm::dvec3& origin, const glm::dvec3& direction, double half)
{
    const BoxEntry miss{std::numeric_limits<double>::infinity(), glm::dvec3(0.0)};
    // Starting at 0 rules out boxes behind the origin; a ray that starts inside returns 0 with a
    // zero normal.
    double near = 0.0;
    double far = std::numeric_limits<double>::infinity();
    glm::dvec3 normal(0.0);
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(direction[axis]) < 1e-12) {
            if (std::abs(origin[axis]) > half) return miss;
            continue;
        }
        double a = (-half - origin[axis]) / direction[axis];
        double b = (half - origin[axis]) / direction[axis];
        if (a > b) std::swap(a, b);
        if (a > near) {
            near = a;
            normal = glm::dvec3(0.0);
            normal[axis] = direction[axis] > 0.0 ? -1.0 : 1.0;
        }
        far = std::min(far, b);
        if (near > far) return miss;
    }
    return {near, normal};
}

} // namespace testSupport
