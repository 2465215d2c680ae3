// Ray casting against the expected scene: eye at (0, 0, 3) looking down -z, 45 degree
// vertical field of view, 16:9, near 0.1, far 100; unit cubes, and the unit marker at
// (cos t, 0, sin t).
#include "scene_view.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sceneView {

// Predicts which box a window pixel shows by carrying a ray into each box's own space and keeping
// the smallest entry distance; project goes the other way, from world point to pixel, through the
// same camera matrix. An ExpectedFrame fixes the boxes for one time, seenAt samples nearestAt
// around a pixel, and seenAtAnyTime compares frames over a whole turn. An array index here is also
// the cube's id in results and sets its angle, so order matters. The remaining helpers classify
// colours and flip rendered frames.
const std::array<glm::vec3, 10> cubePositions = {{
    {0.0f, 0.0f, 0.0f},
    {2.0f, 5.0f, -15.0f},
    {-1.5f, -2.2f, -2.5f},
    {-3.8f, -2.0f, -12.3f},
    {2.4f, -0.4f, -3.5f},
    {-1.7f, 3.0f, -7.5f},
    {1.3f, -2.0f, -2.5f},
    {1.5f, 2.0f, -2.5f},
    {1.5f, 0.2f, -1.5f},
    {-1.3f, 1.0f, -1.5f},
}};

namespace {

const glm::dvec3 eye(0.0, 0.0, 3.0);

glm::dmat4 viewProjection()
{
    const glm::dmat4 projection = glm::perspective(glm::radians(45.0), 16.0 / 9.0, 0.1, 100.0);
    const glm::dmat4 view = glm::lookAt(eye, glm::dvec3(0.0, 0.0, 0.0), glm::dvec3(0.0, 1.0, 0.0));
    return projection * view;
}

// Distance along the ray to where it enters the box [-0.5, 0.5]^3, or infinity.
double entry(const glm::dvec3& origin, const glm::dvec3& direction)
{
    // Starting at 0 rejects boxes wholly behind the origin, whose far ends up negative, and gives
    // 0 for an origin inside the box.
    double near = 0.0;
    double far = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(direction[axis]) < 1e-12) {
            if (std::abs(origin[axis]) > 0.5) return far;
            continue;
        }
        double a = (-0.5 - origin[axis]) / direction[axis];
        double b = (0.5 - origin[axis]) / direction[axis];
        // A ray going down an axis meets the upper plane first: from z = 3 with direction -1, a =
        // 3.5 and b = 2.5, so they swap and near becomes 2.5.
        if (a > b) std::swap(a, b);
        near = std::max(near, a);
        far = std::min(far, b);
        if (near > far) return std::numeric_limits<double>::infinity();
    }
    return near;
}

} // namespace

std::optional<Pixel> project(const glm::dvec3& world)
{
    const glm::dvec4 clip = viewProjection() * glm::dvec4(world, 1.0);
    // For this projection w is the depth in front of the eye; without this check, points behind it
    // would be mirrored into the window by the division.
    if (clip.w <= 0.0) return std::nullopt;
    const double x = (clip.x / clip.w + 1.0) / 2.0 * width;
    const double y = (1.0 - clip.y / clip.w) / 2.0 * height;
    // Floor, not a bare cast: -0.3 must become -1 and be refused, where truncation would make it
    // column 0.
    const Pixel pixel{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    if (pixel.column < 0 || pixel.column >= width || pixel.row < 0 || pixel.row >= height) return std::nullopt;
    return pixel;
}

ExpectedFrame::ExpectedFrame(double time)
{
    const glm::dvec3 axis(1.0, 0.3, 0.5);
    for (std::size_t i = 0; i < cubePositions.size(); ++i) {
        glm::dmat4 model = glm::translate(glm::dmat4(1.0), glm::dvec3(cubePositions[i]));
        // Rotating after translating in this call order turns the cube about its own centre;
        // glm::rotate normalises the axis itself.
        model = glm::rotate(model, glm::radians(20.0 * static_cast<double>(i)), axis);
        toObject[i] = glm::inverse(model);
    }
    const glm::dvec3 light(std::cos(time), 0.0, std::sin(time));
    toObject[marker] = glm::inverse(glm::translate(glm::dmat4(1.0), light));
}

int ExpectedFrame::nearestAt(double column, double row) const
{
    const glm::dmat4 toWorld = glm::inverse(viewProjection());
    const double x = column / width * 2.0 - 1.0;
    const double y = 1.0 - row / height * 2.0;
    // Unprojects the point on the far plane; dividing by w is needed before subtracting the eye.
    const glm::dvec4 far = toWorld * glm::dvec4(x, y, 1.0, 1.0);
    const glm::dvec3 direction = glm::normalize(glm::dvec3(far) / far.w - eye);

    int nearest = background;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < toObject.size(); ++i) {
        const glm::dvec3 origin(toObject[i] * glm::dvec4(eye, 1.0));
        // The w of 0 keeps translation out of the direction. The matrices only rotate and move, so
        // its length stays 1 and distances from different boxes compare directly.
        const glm::dvec3 along(toObject[i] * glm::dvec4(direction, 0.0));
        const double distance = entry(origin, along);
        // Strictly less, so a tie keeps the lower index and an infinite distance leaves background
        // in place.
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

int ExpectedFrame::seenAt(Pixel pixel) const
{
    // Judged at the pixel's centre and at points a few pixels around it.
    constexpr double margin = 3.0;
    const double column = pixel.column + 0.5;
    const double row = pixel.row + 0.5;
    const int seen = nearestAt(column, row);
    for (const double dx : {-margin, 0.0, margin})
        for (const double dy : {-margin, 0.0, margin})
            if (nearestAt(column + dx, row + dy) != seen) return unclear;
    return seen;
}

int seenAtAnyTime(Pixel pixel)
{
    // Steps of 1/256 turn move the marker less than a fortieth of its width.
    constexpr int steps = 256;
    // If this is already unclear, the result is unclear whichever way the loop ends.
    const int seen = ExpectedFrame(0.0).seenAt(pixel);
    for (int step = 1; step < steps; ++step)
        if (ExpectedFrame(2.0 * pi * step / steps).seenAt(pixel) != seen) return unclear;
    return seen;
}

std::vector<Pixel> grid(int columns, int rows)
{
    // Pixels run row by row, each at the middle of its cell: grid(4, 2) gives columns 160, 480,
    // 800, 1120 and rows 180, 540.
    std::vector<Pixel> pixels;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            pixels.push_back({(2 * i + 1) * width / (2 * columns), (2 * j + 1) * height / (2 * rows)});
    return pixels;
}

Pixel onFrontFace(double x, double y)
{
    return *project(glm::dvec3(x, y, 0.5));
}

bool isBlack(const harness::Rgb& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

bool isMarkerWhite(const harness::Rgb& c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; }

int spread(const harness::Rgb& c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

char hue(const harness::Rgb& c)
{
    constexpr int clear = 15;
    // Yellow first: its red may stand well above its green too.
    const int aboveBlue = std::min(c.r, c.g) - c.b;
    // (200, 150, 40) is yellow, as 110 above blue exceeds the red-green gap of 50; (200, 60, 40)
    // has 20 against 140 and falls through to red.
    if (aboveBlue >= clear && std::abs(c.r - c.g) < aboveBlue) return 'y';
    if (c.r - std::max(c.g, c.b) >= clear) return 'r';
    if (c.g - std::max(c.r, c.b) >= clear) return 'g';
    if (c.b - std::max(c.r, c.g) >= clear) return 'b';
    return '?';
}

std::string describe(Pixel p, const harness::Rgb& c)
{
    return "at (" + std::to_string(p.column) + ", " + std::to_string(p.row) + "): (" + std::to_string(c.r) +
           ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

harness::Image fromBottomUp(const std::vector<unsigned char>& rgb)
{
    harness::Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(rgb.size());
    // Rows are taken as tightly packed, three bytes a pixel with no padding, so rgb must hold
    // height * rowBytes bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = 0; row < height; ++row)
        std::copy_n(&rgb[(height - 1 - row) * rowBytes], rowBytes, &image.rgb[row * rowBytes]);
    return image;
}

} // namespace sceneView
