// The real cube_field in a window on a private display: the listing it prints before its
// first frame, the cubes its screenshot shows where the printed positions project, and
// how it ends.
#include "harness.h"

#include <X11/keysym.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

using namespace harness;

namespace {

// ---- the camera and the field, worked out independently of the program ----

constexpr int width = 1280;
constexpr int height = 720;
constexpr double pi = 3.14159265358979323846;
const glm::dvec3 eye(0.0, 0.0, 3.0); // looking down -z
const double tanHalfFov = std::tan(22.5 * pi / 180.0);
constexpr double aspect = 16.0 / 9.0;
constexpr double nearPlane = 0.1;
constexpr double rotationStep = 24.3; // degrees per cube index
const glm::dvec3 rotationAxis = glm::normalize(glm::dvec3(1.0, 0.3, 0.5));
const double cubeRadius = std::sqrt(3.0) / 2.0; // a unit cube fits in this sphere
// One pixel's height (and width, the window being 16:9 too) in world units at unit depth.
const double pixelAtUnitDepth = 2.0 * tanHalfFov / height;
// Pixels this close to an outline are not judged: rounding and rasterisation rules.
constexpr double outlineMargin = 2.5;

// The eye ray through the centre of a window pixel (row 0 at the top), unit length.
glm::dvec3 rayThrough(int column, int row)
{
    const double x = ((column + 0.5) / width * 2.0 - 1.0) * tanHalfFov * aspect;
    const double y = (1.0 - (row + 0.5) / height * 2.0) * tanHalfFov;
    return glm::normalize(glm::dvec3(x, y, -1.0));
}

struct Pixel {
    int column;
    int row;
};

// The pixel a world point lands on, if it is in front of the eye and inside the window.
std::optional<Pixel> project(const glm::dvec3& world)
{
    const double depth = eye.z - world.z;
    if (depth <= nearPlane) return std::nullopt;
    const double x = world.x / (depth * tanHalfFov * aspect);
    const double y = world.y / (depth * tanHalfFov);
    const Pixel p{static_cast<int>(std::floor((x + 1.0) / 2.0 * width)),
                  static_cast<int>(std::floor((1.0 - y) / 2.0 * height))};
    if (p.column < 0 || p.column >= width || p.row < 0 || p.row >= height) return std::nullopt;
    return p;
}

// Whether the ray passes within `radius` (plus the outline margin where it passes) of a
// point: the sphere of that radius could show on this pixel.
bool passesNear(const glm::dvec3& direction, const glm::dvec3& centre, double radius)
{
    const double along = std::max(glm::dot(centre - eye, direction), 0.0);
    const double margin = outlineMargin * pixelAtUnitDepth * along;
    return glm::length(eye + along * direction - centre) < radius + margin;
}

// Slab test of a ray, given in a box's own space, against the box of that half size about
// the origin.
bool hitsBox(const glm::dvec3& origin, const glm::dvec3& direction, double half)
{
    double enter = 0.0;
    double leave = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(direction[axis]) < 1e-12) {
            if (std::abs(origin[axis]) > half) return false;
            continue;
        }
        const double a = (-half - origin[axis]) / direction[axis];
        const double b = (half - origin[axis]) / direction[axis];
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    return enter <= leave;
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
        const glm::dvec3 direction = rayThrough(p.column, p.row);
        bool cube = false;
        for (std::size_t k = 0; k < positions.size(); ++k) {
            if (!passesNear(direction, positions[k], cubeRadius)) continue;
            // So close to the eye that the near plane may cut it.
            if (glm::length(positions[k] - eye) < cubeRadius + nearPlane) return Seen::unclear;
            const double along = glm::dot(positions[k] - eye, direction);
            const double margin = outlineMargin * pixelAtUnitDepth * along;
            const glm::dvec3 origin(toObject[k] * glm::dvec4(eye, 1.0));
            const glm::dvec3 objectDirection(toObject[k] * glm::dvec4(direction, 0.0));
            if (hitsBox(origin, objectDirection, 0.5 - margin))
                cube = true;
            else if (hitsBox(origin, objectDirection, 0.5 + margin))
                return Seen::unclear;
        }
        return cube ? Seen::cube : Seen::background;
    }

    // Whether the marker could show at a pixel at some time.
    bool markerMayShow(Pixel p) const
    {
        const glm::dvec3 direction = rayThrough(p.column, p.row);
        for (const glm::dvec3& point : markerPath)
            if (passesNear(direction, point, cubeRadius + 0.01)) return true;
        return false;
    }

private:
    std::vector<glm::dvec3> positions;
    std::vector<glm::dmat4> toObject;
    std::vector<glm::dvec3> markerPath;
};

// ---- the listing ----

// The probe, then the positions in drawing order; a failure for anything malformed.
std::vector<glm::dvec3> parseListing(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines.size(), 5001u) << "lines on standard output";
    EXPECT_TRUE(!out.empty() && out.back() == '\n') << "last line unfinished";
    if (lines.empty()) return {};

    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(^-?\d+$)"))) << "probe: " << lines[0];
    if (std::regex_match(lines[0], std::regex(R"(^-?\d{1,4}$)"))) {
        EXPECT_LE(std::abs(std::stoi(lines[0])), 100);
    }

    const std::regex position(R"(^(-?\d{1,4}),(-?\d{1,4}),(-?\d{1,4})$)");
    std::vector<glm::dvec3> positions;
    int wrong = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::smatch parts;
        bool ok = std::regex_match(lines[i], parts, position);
        if (ok) {
            const glm::dvec3 p(std::stoi(parts[1]), std::stoi(parts[2]), std::stoi(parts[3]));
            ok = std::abs(p.x) <= 100 && std::abs(p.y) <= 100 && std::abs(p.z) <= 100;
            positions.push_back(p);
        }
        if (!ok && wrong++ < 3) ADD_FAILURE() << "line " << i + 1 << ": " << lines[i];
    }
    EXPECT_EQ(wrong, 0);
    return positions;
}

std::string describe(Pixel p, const Rgb& c)
{
    std::ostringstream out;
    out << "at (" << p.column << ", " << p.row << "): (" << c.r << ", " << c.g << ", " << c.b << ")";
    return out.str();
}

bool isBlack(const Rgb& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

// The marker shows the light's colour, plain white. A lit cube never quite gets there: its
// brightest texel colour still has one channel well below full.
bool isMarker(const Rgb& c) { return c.r == 255 && c.g == 255 && c.b == 255; }

class CubeField : public ::testing::Test {
protected:
    void SetUp() override { work.copyData(); }

    // Starts cube_field with Mesa reporting every GL error on standard error, and waits
    // until its window shows a first frame.
    Window start()
    {
        std::vector<std::string> environment = programEnvironment(&display);
        environment.push_back("MESA_DEBUG=1");
        program.emplace(programPath("cube_field"), work.path(), environment);
        const Window window = waitForWindow(display.connection(), program->pid());
        EXPECT_NE(window, noWindow) << "no window appeared; stderr:\n" << program->err();
        if (window != noWindow) {
            EXPECT_TRUE(waitForDrawnFrame(window)) << "no frame shown";
        }
        return window;
    }

    // The window is damaged once as it is mapped, before anything is drawn; a frame always
    // shows the marker at least, so the first damage that leaves something not black is
    // the first frame.
    bool waitForDrawnFrame(Window window)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!waitForFrames(display.connection(), window, 1, 5s)) continue;
            const Image image = capture(display.connection(), window);
            if (std::any_of(image.rgb.begin(), image.rgb.end(), [](std::uint8_t v) { return v != 0; })) return true;
        }
        return false;
    }

    void expectCleanEscape(Window window)
    {
        pressKey(display.connection(), window, XK_Escape);
        EXPECT_EQ(program->wait(60s), 0);
        EXPECT_EQ(program->err(), "");
    }

    VirtualDisplay display;
    TempDir work;
    std::optional<Process> program;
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

TEST_F(CubeField, ShowsThePrintedCubesAndNothingElse)
{
    const Window window = start();
    ASSERT_NE(window, noWindow);
    ASSERT_TRUE(waitForFrames(display.connection(), window, 2));
    const std::vector<glm::dvec3> positions = parseListing(program->out());
    ASSERT_EQ(positions.size(), 5000u);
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
        const glm::dvec3 direction = rayThrough(p->column, p->row);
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
    // and now and then none: they are counted, not required.
    EXPECT_GE(centres, 50);

    // A grid over the window and a finer lattice over each cube in view: what must be a
    // cube is lit, and what must be background is black. Near cubes are large enough for
    // their outlines to show each one's own turn, 24.3 degrees per index.
    std::vector<Pixel> pixels;
    for (int row = 4; row < height; row += 8)
        for (int column = 4; column < width; column += 8) pixels.push_back({column, row});
    for (const glm::dvec3& position : positions) {
        const std::optional<Pixel> centre = project(position);
        const double depth = eye.z - position.z;
        if (!centre || depth < 1.0) continue;
        const int radius = static_cast<int>(cubeRadius / (depth * pixelAtUnitDepth)) + 3;
        const int step = std::max(1, radius / 8);
        for (int dy = -radius; dy <= radius; dy += step)
            for (int dx = -radius; dx <= radius; dx += step) {
                const Pixel p{centre->column + dx, centre->row + dy};
                if (p.column >= 0 && p.column < width && p.row >= 0 && p.row < height) pixels.push_back(p);
            }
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
    EXPECT_GT(marker, 0) << "no marker seen";
    EXPECT_GT(lit, 500);
    EXPECT_GT(black, 5000);
    std::cout << "[observed] " << centres << " centres (" << farCentres << " at a depth of 101 or more), " << lit
              << " cube, " << black << " background and " << marker << " marker pixels" << std::endl;
    if (HasFailure()) {
        const std::string saved = ::testing::TempDir() + "cube_field_screenshot.png";
        if (image.writePng(saved)) std::cout << "[screenshot] " << saved << std::endl;
    }

    expectCleanEscape(window);
}

} // namespace
