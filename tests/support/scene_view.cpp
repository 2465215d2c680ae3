// Ray casting against the expected scene through the shared camera: unit cubes, and the
// unit marker at (cos t, 0, sin t).
#include "scene_view.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace sceneView {

using namespace testSupport;

const std::array<glm::vec3, 10> expectedPositions = {{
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

ExpectedFrame::ExpectedFrame(double time)
{
    const glm::dvec3 axis(1.0, 0.3, 0.5);
    for (std::size_t i = 0; i < expectedPositions.size(); ++i) {
        glm::dmat4 model = glm::translate(glm::dmat4(1.0), glm::dvec3(expectedPositions[i]));
        model = glm::rotate(model, glm::radians(20.0 * static_cast<double>(i)), axis);
        toObject[i] = glm::inverse(model);
    }
    const glm::dvec3 light(std::cos(time), 0.0, std::sin(time));
    toObject[marker] = glm::inverse(glm::translate(glm::dmat4(1.0), light));
}

FaceHit ExpectedFrame::hitAt(double column, double row) const
{
    const glm::dvec3 direction = rayThrough(column, row);

    FaceHit nearest{background, glm::dvec3(0.0), glm::dvec3(0.0)};
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < toObject.size(); ++i) {
        const glm::dvec3 origin(toObject[i] * glm::dvec4(eye, 1.0));
        const glm::dvec3 along(toObject[i] * glm::dvec4(direction, 0.0));
        const BoxEntry hit = enterBox(origin, along);
        if (hit.distance < nearestDistance) {
            nearestDistance = hit.distance;
            // The boxes only turn and move, so the inverse's transpose turns normals back
            // to the world, and distances along the ray are the same in both spaces.
            nearest = {static_cast<int>(i), eye + hit.distance * direction,
                       glm::transpose(glm::dmat3(toObject[i])) * hit.normal};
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
    const int seen = hitAt(column, row).seen;
    for (const double dx : {-margin, 0.0, margin})
        for (const double dy : {-margin, 0.0, margin})
            if (hitAt(column + dx, row + dy).seen != seen) return unclear;
    return seen;
}

std::optional<FaceHit> ExpectedFrame::faceAt(Pixel pixel) const
{
    constexpr double margin = 3.0;
    const double column = pixel.column + 0.5;
    const double row = pixel.row + 0.5;
    const FaceHit hit = hitAt(column, row);
    if (hit.seen == background) return std::nullopt;
    for (const double dx : {-margin, 0.0, margin})
        for (const double dy : {-margin, 0.0, margin}) {
            const FaceHit around = hitAt(column + dx, row + dy);
            if (around.seen != hit.seen || glm::dot(around.normal, hit.normal) < 0.999) return std::nullopt;
        }
    return hit;
}

int seenAtAnyTime(Pixel pixel)
{
    // Steps of 1/256 turn move the marker less than a fortieth of its width.
    constexpr int steps = 256;
    const int seen = ExpectedFrame(0.0).seenAt(pixel);
    for (int step = 1; step < steps; ++step)
        if (ExpectedFrame(2.0 * pi * step / steps).seenAt(pixel) != seen) return unclear;
    return seen;
}

std::vector<Pixel> grid(int columns, int rows)
{
    std::vector<Pixel> pixels;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            pixels.push_back({(2 * i + 1) * windowWidth / (2 * columns), (2 * j + 1) * windowHeight / (2 * rows)});
    return pixels;
}

Pixel onFrontFace(double x, double y) { return projectInView(glm::dvec3(x, y, 0.5)); }

} // namespace sceneView
