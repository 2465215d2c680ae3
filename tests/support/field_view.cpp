// Rays through the shared camera against cube_field's printed cubes, each turned by its own
// index, and against spheres along the marker's circle.
#include "field_view.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <optional>

namespace fieldView {

using namespace testSupport;

namespace {

constexpr double rotationStep = 24.3; // degrees per cube index
const glm::dvec3 rotationAxis = glm::normalize(glm::dvec3(1.0, 0.3, 0.5));
// One pixel's height (and width, the window being 16:9 too) in world units at unit depth.
const double pixelAtUnitDepth = 2.0 * std::tan(verticalFieldOfView / 2.0 * pi / 180.0) / windowHeight;
// Pixels this close to an outline are not judged: rounding and rasterisation rules.
constexpr double outlineMargin = 2.5;

} // namespace

glm::dvec3 rayThroughCentre(Pixel p) { return rayThrough(p.column + 0.5, p.row + 0.5); }

bool passesNear(const glm::dvec3& direction, const glm::dvec3& centre, double radius)
{
    const double along = std::max(glm::dot(centre - eye, direction), 0.0);
    const double margin = outlineMargin * pixelAtUnitDepth * along;
    return glm::length(eye + along * direction - centre) < radius + margin;
}

ExpectedField::ExpectedField(const std::vector<glm::dvec3>& cubes) : positions(cubes)
{
    for (std::size_t k = 0; k < cubes.size(); ++k) {
        glm::dmat4 model = glm::translate(glm::dmat4(1.0), cubes[k]);
        model = glm::rotate(model, glm::radians(rotationStep * static_cast<double>(k)), rotationAxis);
        toObject.push_back(glm::inverse(model));
    }
    // The marker is a unit cube about a point of the unit circle in y = 0, wherever the
    // light is; samples every half degree with a slightly larger sphere cover the path.
    for (int i = 0; i < 720; ++i) {
        const double t = i * pi / 360.0;
        markerPath.emplace_back(std::cos(t), 0.0, std::sin(t));
    }
}

Seen ExpectedField::at(Pixel p) const
{
    const glm::dvec3 direction = rayThroughCentre(p);
    bool cube = false;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        if (!passesNear(direction, positions[k], cubeRadius)) continue;
        // So close to the eye that the near plane may cut it.
        if (glm::length(positions[k] - eye) < cubeRadius + nearPlane) return Seen::unclear;
        const double along = glm::dot(positions[k] - eye, direction);
        const double margin = outlineMargin * pixelAtUnitDepth * along;
        const glm::dvec3 origin(toObject[k] * glm::dvec4(eye, 1.0));
        const glm::dvec3 objectDirection(toObject[k] * glm::dvec4(direction, 0.0));
        if (std::isfinite(enterBox(origin, objectDirection, 0.5 - margin).distance))
            cube = true;
        else if (std::isfinite(enterBox(origin, objectDirection, 0.5 + margin).distance))
            return Seen::unclear;
    }
    return cube ? Seen::cube : Seen::background;
}

bool ExpectedField::markerMayShow(Pixel p) const
{
    const glm::dvec3 direction = rayThroughCentre(p);
    for (const glm::dvec3& point : markerPath)
        if (passesNear(direction, point, cubeRadius + 0.01)) return true;
    return false;
}

std::vector<Pixel> latticeOver(const glm::dvec3& position)
{
    std::vector<Pixel> pixels;
    const std::optional<Pixel> centre = project(position);
    const double depth = eye.z - position.z;
    if (!centre || depth < 1.0) return pixels;
    const int radius = static_cast<int>(cubeRadius / (depth * pixelAtUnitDepth)) + 3;
    const int step = std::max(1, radius / 8);
    for (int dy = -radius; dy <= radius; dy += step)
        for (int dx = -radius; dx <= radius; dx += step) {
            const Pixel p{centre->column + dx, centre->row + dy};
            if (p.column >= 0 && p.column < windowWidth && p.row >= 0 && p.row < windowHeight) pixels.push_back(p);
        }
    return pixels;
}

} // namespace fieldView
