// The shared camera's projection and rays, through glm's own perspective and look-at.
#include "camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace testSupport {

// Projects after the view transform; project() uses this matrix and rayThrough() its inverse, so
// both describe one camera.
glm::dmat4 viewProjection()
{
    const glm::dmat4 projection = glm::perspective(glm::radians(verticalFieldOfView), 16.0 / 9.0, nearPlane, farPlane);
    const glm::dmat4 view = glm::lookAt(eye, glm::dvec3(0.0, 0.0, 0.0), glm::dvec3(0.0, 1.0, 0.0));
    return projection * view;
}

// Empty when the point is not in front of the eye or falls outside the window; depth against the
// near and far planes is not tested.
std::optional<Pixel> project(const glm::dvec3& world)
{
    static const glm::dmat4 toClip = viewProjection();
    const glm::dvec4 clip = toClip * glm::dvec4(world, 1.0);
    // Dividing by a negative w would mirror a point behind the eye into view.
    if (clip.w <= 0.0) return std::nullopt;
    const double x = (clip.x / clip.w + 1.0) / 2.0 * width;
    const double y = (1.0 - clip.y / clip.w) / 2.0 * height;
    // Floor keeps -0.3 at -1, which is rejected below; a bare cast would give column 0.
    const Pixel pixel{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    if (pixel.column < 0 || pixel.column >= width || pixel.row < 0 || pixel.row >= height) return std::nullopt;
    return pixel;
}

glm::dvec3 rayThrough(double column, double row)
{
    // Worked out once: the ray casts ask for hundreds of thousands of rays.
    static const glm::dmat4 toWorld = glm::inverse(viewProjection());
    const double x = column / width * 2.0 - 1.0;
    // Undoes project()'s flip: row 0 gives 1, the top edge.
    const double y = 1.0 - row / height * 2.0;
    // Depth 1 is the far plane.
    const glm::dvec4 far = toWorld * glm::dvec4(x, y, 1.0, 1.0);
    return glm::normalize(glm::dvec3(far) / far.w - eye);
}

bool isBlack(const harness::Rgb& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

std::string describe(Pixel p, const harness::Rgb& c)
{
    return "at (" + std::to_string(p.column) + ", " + std::to_string(p.row) + "): (" + std::to_string(c.r) +
           ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

} // namespace testSupport
