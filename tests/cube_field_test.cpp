// The real cube_field in a window on a private display: the listing it prints before its
// first frame, and at a stopped clock the one its seed gives; the cubes its screenshot shows
// where the printed positions project; and how it ends.
#include "camera.h"
#include "field_listing.h"
#include "fixed_clock.h"
#include "harness.h"
#include "running_program.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace harness;
using namespace testSupport;
using namespace std::chrono_literals;

namespace {

// ---- the field, worked out independently of the program ----

constexpr double rotationStep = 24.3; // degrees per cube index
const glm::dvec3 rotationAxis = glm::normalize(glm::dvec3(1.0, 0.3, 0.5));
const double cubeRadius = std::sqrt(3.0) / 2.0; // a unit cube fits in this sphere
// One pixel's height (and width, the window being 16:9 too) in world units at unit depth.
const double pixelAtUnitDepth = 2.0 * std::tan(verticalFieldOfView / 2.0 * pi / 180.0) / height;
// Pixels this close to an outline are not judged: rounding and rasterisation rules.
constexpr double outlineMargin = 2.5;

// The eye ray through the centre of a window pixel.
glm::dvec3 rayThroughCentre(Pixel p) { return rayThrough(p.column + 0.5, p.row + 0.5); }

// Whether the ray passes within `radius` (plus the outline margin where it passes) of a
// point: the sphere of that radius could show on this pixel.
bool passesNear(const glm::dvec3& direction, const glm::dvec3& centre, double radius)
{
    const double along = std::max(glm::dot(centre - eye, direction), 0.0);
    const double margin = outlineMargin * pixelAtUnitDepth * along;
    return glm::length(eye + along * direction - centre) < radius + margin;
}

// What one pixel of a frame must show.
enum class Seen { background, cube, unclear };

class ExpectedField {
public:
    explicit ExpectedField(const std::vector<glm::dvec3>& cubes) : positions(cubes)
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

    // What the cubes alone show at a pixel.
    Seen at(Pixel p) const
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

    // Whether the marker could show at a pixel at some time.
    bool markerMayShow(Pixel p) const
    {
        const glm::dvec3 direction = rayThroughCentre(p);
        for (const glm::dvec3& point : markerPath)
            if (passesNear(direction, point, cubeRadius + 0.01)) return true;
        return false;
    }

private:
    std::vector<glm::dvec3> positions;
    std::vector<glm::dmat4> toObject;
    std::vector<glm::dvec3> markerPath;
};

// The marker shows the light's colour, plain white. A lit cube never quite gets there: its
// brightest texel colour still has one channel well below full.
bool isMarker(const Rgb& c) { return c.r == 255 && c.g == 255 && c.b == 255; }

// A lattice of pixels over the square about a cube's projected outline, or nothing for a
// cube behind or beside the eye; finer for near cubes, which are larger.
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
            if (p.column >= 0 && p.column < width && p.row >= 0 && p.row < height) pixels.push_back(p);
        }
    return pixels;
}

class CubeField : public ::testing::Test, public RunningProgram {
protected:
    // Starts cube_field with Mesa reporting every GL error on standard error, and waits
    // until its window shows a first frame; `clock` may stop its wall clock.
    Window start(const std::vector<std::string>& clock = {})
    {
        std::vector<std::string> environment{"MESA_DEBUG=1"};
        environment.insert(environment.end(), clock.begin(), clock.end());
        return RunningProgram::start("cube_field", environment, {}, FirstFrame::drawn);
    }
};

TEST_F(CubeField, WholeListingIsOutBeforeTheFirstFrameAndNothingAfter)
{
    const Window window = start();
    ASSERT_NE(window, noWindow);
    // Standard output is a file here, so a line not flushed would still sit in the
    // program's buffer when the frame shows.
    const std::string atFirstFrame = program->out();
    const std::vector<glm::dvec3> positions = parseListing(atFirstFrame);
    EXPECT_EQ(positions.size(), 5000u);

    EXPECT_GT(countFrames(display.connection(), window, 1s), 0) << "frames stopped";
    expectCleanEscape(window);
    EXPECT_EQ(program->out(), atFirstFrame) << "printed more after the first frame";
}

// At the chosen clock, so that the field is the same every run: its last cube, its near
// cubes (turned each by its own index) and its cubes beyond a depth of 100 are in view.
TEST_F(CubeField, ShowsThePrintedCubesAndNothingElse)
{
    const Window window = start(frozenClock(chosenClock));
    ASSERT_NE(window, noWindow);
    ASSERT_TRUE(waitForFrames(display.connection(), window, 2));
    ASSERT_TRUE(program->out() == listingAt(chosenClock)) << "not the chosen clock's field";
    const std::vector<glm::dvec3> positions = parseListing(program->out());
    ASSERT_EQ(positions.size(), 5000u);
    int nearInView = 0;
    for (const glm::dvec3& position : positions) nearInView += project(position) && eye.z - position.z < 25.0;
    ASSERT_GE(nearInView, 3);
    ASSERT_TRUE(project(positions.back()));
    // Once in a few thousand runs a cube sits on the eye and fills the whole window.
    for (const glm::dvec3& position : positions)
        if (glm::length(position - eye) < cubeRadius + nearPlane) GTEST_SKIP() << "a cube encloses the eye";
    // Cubes do not move, only the marker does, and wherever it is it may cover them: any
    // capture will do, even one of a presentation half done.
    const Image image = capture(display.connection(), window);
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    const ExpectedField expected(positions);

    // Each cube's centre pixel, where nothing else could show: far ones tell the far
    // plane, and only the printed position (not its index) matters here.
    int centres = 0;
    int farCentres = 0;
    int wrongCentres = 0;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const std::optional<Pixel> p = project(positions[k]);
        if (!p || eye.z - positions[k].z < 1.0) continue;
        const glm::dvec3 direction = rayThroughCentre(*p);
        bool alone = true;
        for (std::size_t j = 0; j < positions.size() && alone; ++j)
            alone = j == k || !passesNear(direction, positions[j], cubeRadius);
        if (!alone || expected.at(*p) == Seen::unclear || isMarker(image.at(p->column, p->row))) continue;
        ++centres;
        if (eye.z - positions[k].z >= 101.0) ++farCentres;
        if (isBlack(image.at(p->column, p->row)) && wrongCentres++ < 5)
            ADD_FAILURE() << "cube " << k << " at (" << positions[k].x << ", " << positions[k].y << ", "
                          << positions[k].z << ") not seen " << describe(*p, image.at(p->column, p->row));
    }
    EXPECT_EQ(wrongCentres, 0) << "of " << centres << " centres";
    // Some 270 cubes are in view on average, so fewer centres would be a field far from
    // uniform. Only about fifteen lie at a depth of 101 or more, beyond a far plane of 100,
    // and in a random field now and then none; the chosen field has them.
    EXPECT_GE(centres, 50);
    EXPECT_GE(farCentres, 5);

    // A grid over the window and a finer lattice over each cube in view: what must be a
    // cube is lit, and what must be background is black. Near cubes are large enough for
    // their outlines to show each one's own turn, 24.3 degrees per index.
    std::vector<Pixel> pixels;
    for (int row = 4; row < height; row += 8)
        for (int column = 4; column < width; column += 8) pixels.push_back({column, row});
    for (const glm::dvec3& position : positions) {
        const std::vector<Pixel> lattice = latticeOver(position);
        pixels.insert(pixels.end(), lattice.begin(), lattice.end());
    }

    int lit = 0;
    int black = 0;
    int marker = 0;
    int wrong = 0;
    for (const Pixel p : pixels) {
        const Rgb colour = image.at(p.column, p.row);
        if (isMarker(colour)) {
            ++marker;
            if (!expected.markerMayShow(p) && wrong++ < 8) ADD_FAILURE() << "marker off its path " << describe(p, colour);
            continue;
        }
        const Seen seen = expected.at(p);
        if (seen == Seen::unclear) continue;
        const bool ok = (seen == Seen::cube) != isBlack(colour);
        (seen == Seen::cube ? lit : black) += 1;
        if (!ok && wrong++ < 8)
            ADD_FAILURE() << (seen == Seen::cube ? "cube expected " : "background expected ") << describe(p, colour);
    }
    EXPECT_EQ(wrong, 0) << "of " << lit << " cube, " << black << " background and " << marker << " marker pixels";
    // The last listed cube is drawn last of all, and shows over most of its outline.
    int lastLit = 0;
    for (const Pixel p : latticeOver(positions.back())) {
        const Rgb colour = image.at(p.column, p.row);
        lastLit += expected.at(p) == Seen::cube && !isMarker(colour) && !isBlack(colour);
    }
    EXPECT_GE(lastLit, 60) << "the last listed cube, at (" << positions.back().x << ", " << positions.back().y
                           << ", " << positions.back().z << "), barely shows";
    EXPECT_GT(marker, 0) << "no marker seen";
    EXPECT_GT(lit, 500);
    EXPECT_GT(black, 5000);
    std::cout << "[observed] " << centres << " centres (" << farCentres << " at a depth of 101 or more), " << lit
              << " cube, " << black << " background and " << marker << " marker pixels; " << lastLit
              << " of the last cube" << std::endl;
    keepIfFailed(image);

    expectCleanEscape(window);
}

// Runs at one stopped clock print one listing, the one that clock's nanosecond count gives;
// one of the clocks has the top bit of its low 32 set, where a seed taken as signed would
// differ.
class CubeFieldAtClock : public CubeField, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(CubeFieldAtClock, TwoRunsPrintTheListingItsSeedGives)
{
    const std::int64_t clock = GetParam();
    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run) {
        const Window window = start(frozenClock(clock));
        ASSERT_NE(window, noWindow);
        runs.push_back(program->out());
        expectCleanEscape(window);
    }
    const std::vector<std::string> expected = linesOf(listingAt(clock));
    ASSERT_EQ(expected.size(), 5001u);
    for (const std::string& run : runs) {
        const std::vector<std::string> lines = linesOf(run);
        EXPECT_EQ(lines.size(), expected.size());
        const auto [seen, wanted] = std::mismatch(lines.begin(), lines.end(), expected.begin(), expected.end());
        if (seen != lines.end() || wanted != expected.end())
            ADD_FAILURE() << "line " << (seen - lines.begin()) + 1 << " is \"" << (seen != lines.end() ? *seen : "")
                          << "\", the seed gives \"" << (wanted != expected.end() ? *wanted : "") << "\"";
    }
    EXPECT_TRUE(runs[0] == runs[1]) << "two runs at one clock printed different listings";
}

INSTANTIATE_TEST_SUITE_P(Clocks, CubeFieldAtClock, ::testing::Values(chosenClock, std::int64_t{1714564800121721789}),
                         [](const ::testing::TestParamInfo<std::int64_t>& info) {
                             return "Seed" + std::to_string(static_cast<std::uint32_t>(info.param));
                         });

} // namespace
