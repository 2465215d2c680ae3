// What a frame of cube_scene ought to show at each pixel, worked out independently of the
// viewer: the camera and the placements, and a ray cast through the pixel that meets the
// nearest cube, the light marker, or nothing. Also the colour judgements the tests share.
#pragma once

#include "harness.h"

#include <glm/glm.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace sceneView {

constexpr int width = 1280;
constexpr int height = 720;
constexpr double pi = 3.14159265358979323846;

// cube_scene's placements, in drawing order; cube i is turned by 20 * i degrees.
extern const std::array<glm::vec3, 10> cubePositions;

// A window pixel; row 0 is the top row.
struct Pixel {
    int column;
    int row;
};

// Where a world point lands in the window; nullopt when behind the eye or off the window.
std::optional<Pixel> project(const glm::dvec3& world);

// What a pixel shows: a cube's index, the marker, the background, or unclear when an
// outline passes within a few pixels (antialiasing and rounding make those pixels moot).
constexpr int background = -1;
constexpr int unclear = -2;
constexpr int marker = 10;

// The scene with the light at a given time (the light circles the origin in y = 0).
class ExpectedFrame {
public:
    explicit ExpectedFrame(double time);
    int seenAt(Pixel pixel) const;

private:
    int nearestAt(double column, double row) const;
    std::array<glm::dmat4, 11> toObject; // world to each box's own space, marker last
};

// What a pixel shows whatever the light's position; unclear if that depends on it.
int seenAtAnyTime(Pixel pixel);

// An even grid of pixels over the window.
std::vector<Pixel> grid(int columns, int rows);

// The pixel showing a point of cube 0's +z face (the unrotated cube at the origin).
Pixel onFrontFace(double x, double y);

bool isBlack(const harness::Rgb& c);
bool isMarkerWhite(const harness::Rgb& c);
int spread(const harness::Rgb& c); // largest minus smallest channel: 0 for a grey

// The clearly dominant hue: 'r', 'g', 'b', 'y' (red and green well above blue), or '?'.
char hue(const harness::Rgb& c);

// "at (column, row): (r, g, b)", for failure messages.
std::string describe(Pixel pixel, const harness::Rgb& c);

// A frame read back from OpenGL (rows bottom-up) as a window image (rows top-down).
harness::Image fromBottomUp(const std::vector<unsigned char>& rgb);

} // namespace sceneView
