// What a frame of cube_field ought to show at each pixel, worked out independently of the
// viewer from the positions the program printed: each cube turned by 24.3 degrees per index,
// seen through the shared camera, and the path along which the light marker may show.
#pragma once

#include "camera.h"

#include <glm/glm.hpp>

#include <cmath>
#include <vector>

namespace fieldView {

const double cubeRadius = std::sqrt(3.0) / 2.0; // a unit cube fits in this sphere

// The eye ray through the centre of a window pixel.
glm::dvec3 rayThroughCentre(testSupport::Pixel p);

// Whether the ray passes within `radius` (plus the outline margin where it passes) of a
// point: the sphere of that radius could show on this pixel.
bool passesNear(const glm::dvec3& direction, const glm::dvec3& centre, double radius);

// What one pixel of a frame must show.
enum class Seen { background, cube, unclear };

class ExpectedField {
public:
    explicit ExpectedField(const std::vector<glm::dvec3>& cubes);

    // What the cubes alone show at a pixel; unclear within a few pixels of an outline.
    Seen at(testSupport::Pixel p) const;

    // Whether the marker could show at a pixel at some time.
    bool markerMayShow(testSupport::Pixel p) const;

private:
    std::vector<glm::dvec3> positions;
    std::vector<glm::dmat4> toObject;
    std::vector<glm::dvec3> markerPath;
};

// A lattice of pixels over the square about a cube's projected outline, or nothing for a
// cube behind or beside the eye; finer for near cubes, which are larger.
std::vector<testSupport::Pixel> latticeOver(const glm::dvec3& position);

} // namespace fieldView
