// What a frame of cube_scene ought to show at each pixel, worked out independently of the
// viewer: the placements, and a ray cast through the pixel that meets the nearest cube, the
// light marker, or nothing.
#pragma once

#include "camera.h"

#include <glm/glm.hpp>

#include <array>
#include <optional>
#include <vector>

namespace sceneView {

// cube_scene's placements, in drawing order; cube i is turned by 20 * i degrees. The tests'
// own copy, kept apart from the program's table so that a changed entry there shows.
extern const std::array<glm::vec3, 10> expectedPositions;

// What a pixel shows: a cube's index, the marker, the background, or unclear when an
// outline passes within a few pixels (antialiasing and rounding make those pixels moot).
constexpr int background = -1;
constexpr int unclear = -2;
constexpr int marker = 10;

// Where a pixel's ray meets the nearest box: which box (or the background), the point,
// and the outward normal of the face there, both in world space.
struct FaceHit {
    int seen;
    glm::dvec3 point;
    glm::dvec3 normal;
};

// The scene with the light at a given time (the light circles the origin in y = 0).
class ExpectedFrame {
public:
    explicit ExpectedFrame(double time);
    int seenAt(testSupport::Pixel pixel) const;
    // The face a pixel shows; nullopt on the background or where the box or its face
    // changes within a few pixels.
    std::optional<FaceHit> faceAt(testSupport::Pixel pixel) const;

private:
    FaceHit hitAt(double column, double row) const;
    std::array<glm::dmat4, 11> toObject; // world to each box's own space, marker last
};

// What a pixel shows whatever the light's position; unclear if that depends on it.
int seenAtAnyTime(testSupport::Pixel pixel);

// An even grid of pixels over the window.
std::vector<testSupport::Pixel> grid(int columns, int rows);

// The pixel showing a point of cube 0's +z face (the unrotated cube at the origin).
testSupport::Pixel onFrontFace(double x, double y);

} // namespace sceneView
