// cube_scene's frame drawn in this process with the light at chosen times, and one cube turned
// to show each face, read back from the back buffer: each pixel is judged against what the
// camera ought to see there. (The same frames judged whole against references are in
// whole_frame_test.)
#include "camera.h"
#include "harness.h"
#include "in_process_viewer.h"
#include "pixel_colours.h"
#include "scene.h"
#include "scene_view.h"
#include "viewer.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace harness;
using namespace inProcess;
using namespace sceneView;
using namespace testSupport;

namespace {

class Frame : public ::testing::Test {
protected:
    Image drawAt(double time) { return inThisProcess.draw(cubeScene, time); }

    // One cube at the origin turned by `model`, through the viewer's own program, mesh and
    // texture and the shared camera, lit from the eye; "viewPos" behind it, as cube_scene
    // sends it, puts no highlight on the face turned to the eye.
    Image drawCube(const glm::mat4& model)
    {
        const Viewer& viewer = inThisProcess.viewer();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, viewer.surfaceTexture);
        const Shader& shader = viewer.shader;
        shader.use();
        shader.setMat4("view", glm::mat4(1.0f));
        shader.setMat4("projection", glm::mat4(viewProjection()));
        shader.setVec3("lightPos", glm::vec3(eye));
        shader.setVec3("lightColor", lightColor);
        shader.setVec3("objectColor", objectColor);
        shader.setVec3("viewPos", glm::vec3(0.0f, 0.0f, -3.0f));
        glBindVertexArray(viewer.mesh.cubeVao);
        shader.setMat4("model", model);
        glDrawArrays(GL_TRIANGLES, 0, cubeVertexCount);
        return readBack();
    }

    VirtualDisplay display;
    InProcessViewer inThisProcess{display};
};

// A lit, textured surface: neither black nor the marker's white, and clearly coloured.
void expectTextured(Pixel p, const Rgb& c)
{
    EXPECT_FALSE(isBlack(c)) << describe(p, c);
    EXPECT_FALSE(isMarkerWhite(c)) << describe(p, c);
    EXPECT_GE(spread(c), 12) << "no texture colour " << describe(p, c);
}

class FrameAtTime : public Frame, public ::testing::WithParamInterface<double> {};

// Over a grid of the window: black where no box projects, the marker's white where it
// is nearest, a lit cube elsewhere; and the texture's colour at each visible cube centre.
TEST_P(FrameAtTime, EachPixelShowsWhatProjectsThere)
{
    const double time = GetParam();
    const Image image = drawAt(time);
    const ExpectedFrame expected(time);

    int backgroundCount = 0;
    int cubeCount = 0;
    for (const Pixel p : grid(40, 24)) {
        const int seen = expected.seenAt(p);
        const Rgb c = image.at(p.column, p.row);
        if (seen == background) {
            ++backgroundCount;
            EXPECT_TRUE(isBlack(c)) << "background " << describe(p, c);
        } else if (seen == marker) {
            EXPECT_TRUE(isMarkerWhite(c)) << "marker " << describe(p, c);
        } else if (seen != unclear) {
            ++cubeCount;
            EXPECT_FALSE(isBlack(c)) << "cube " << seen << " " << describe(p, c);
            EXPECT_FALSE(isMarkerWhite(c)) << "cube " << seen << " " << describe(p, c);
        }
    }
    EXPECT_GT(backgroundCount, 300);
    EXPECT_GT(cubeCount, 100);

    // All ten centres project into the window. Cube 8 stands in front of cube 4 and cube 9
    // in front of cube 5; the other eight show at their centres unless the marker is nearer.
    int centresAccounted = 0;
    for (std::size_t i = 0; i < expectedPositions.size(); ++i) {
        const Pixel centre = projectInView(expectedPositions[i]);
        const int seen = expected.seenAt(centre);
        if (seen == marker) ++centresAccounted;
        if (seen != static_cast<int>(i)) continue;
        ++centresAccounted;
        SCOPED_TRACE("cube " + std::to_string(i));
        expectTextured(centre, image.at(centre.column, centre.row));
    }
    EXPECT_GE(centresAccounted, 8);
}

INSTANTIATE_TEST_SUITE_P(LightPositions, FrameAtTime, ::testing::Values(0.0, pi / 2, pi, 3 * pi / 2, 2.5));

// The marker is a solid white cube at the light: over the whole of its projected area.
TEST_F(Frame, MarkerIsSolidWhiteWhereverItShows)
{
    for (const double time : {0.0, pi / 2, 2.5}) {
        SCOPED_TRACE("time " + std::to_string(time));
        const Image image = drawAt(time);
        const ExpectedFrame expected(time);
        const glm::dvec3 light(std::cos(time), 0.0, std::sin(time));
        int inside = 0;
        for (int i = 0; i <= 12; ++i)
            for (int j = 0; j <= 12; ++j) {
                const std::optional<Pixel> p = project(light + glm::dvec3(i / 12.0 - 0.5, j / 12.0 - 0.5, 0.5));
                if (!p || expected.seenAt(*p) != marker) continue;
                ++inside;
                const Rgb c = image.at(p->column, p->row);
                EXPECT_TRUE(isMarkerWhite(c)) << describe(*p, c);
            }
        EXPECT_GT(inside, 60);
    }
}

TEST_F(Frame, MarkerFollowsTheLightAndHidesCubeZero)
{
    const Pixel start = projectInView({1.0, 0.0, 0.0});
    const Pixel quarter = projectInView({0.0, 0.0, 1.0});
    const Pixel cubeZero = projectInView({0.0, 0.0, 0.0});

    Image image = drawAt(0.0);
    EXPECT_TRUE(isMarkerWhite(image.at(start.column, start.row))) << describe(start, image.at(start.column, start.row));
    expectTextured(cubeZero, image.at(cubeZero.column, cubeZero.row));

    image = drawAt(pi / 2);
    EXPECT_TRUE(isMarkerWhite(image.at(quarter.column, quarter.row)))
        << describe(quarter, image.at(quarter.column, quarter.row));
    EXPECT_TRUE(isMarkerWhite(image.at(cubeZero.column, cubeZero.row)))
        << "cube 0 not hidden " << describe(cubeZero, image.at(cubeZero.column, cubeZero.row));
}

// Cube 0 faces the eye with its +z face, where u runs with x and v with y; the image's
// top row is loaded at v = 1, so its corners appear upright.
TEST_F(Frame, FrontFaceShowsTheImageUpright)
{
    struct Corner {
        double x, y;
        char hue;
    };
    const Corner corners[] = {{-0.35, 0.35, 'r'}, {0.35, 0.35, 'g'}, {-0.35, -0.35, 'b'}, {0.35, -0.35, 'y'}};
    // The light behind cube 0 and to its left: the marker is out of the way.
    for (const double time : {pi, 3 * pi / 2}) {
        SCOPED_TRACE("time " + std::to_string(time));
        const Image image = drawAt(time);
        const ExpectedFrame expected(time);
        for (const Corner& corner : corners) {
            const Pixel p = onFrontFace(corner.x, corner.y);
            ASSERT_EQ(expected.seenAt(p), 0);
            const Rgb c = image.at(p.column, p.row);
            EXPECT_EQ(hue(c), corner.hue) << describe(p, c);
        }
    }
}

// The light circles the cubes, so at some times it is in front of a face and at others
// behind it. Wherever a pixel shows the same face of a cube at two such times, clear of the
// marker, it is clearly brighter with the light in front: the shading follows the light's
// position and the face's normal turned with its cube (cube 9 is turned by 180 degrees).
TEST_F(Frame, FacesAreBrighterWithTheLightInFrontThanBehind)
{
    constexpr int times = 16;
    std::vector<Image> frames;
    std::vector<ExpectedFrame> expected;
    for (int k = 0; k < times; ++k) {
        const double time = 2.0 * pi * k / times;
        frames.push_back(drawAt(time));
        expected.emplace_back(time);
    }

    std::map<int, int> judged; // pixels judged on each cube
    int wrong = 0;
    for (const Pixel p : grid(128, 72)) {
        const std::optional<FaceHit> hit = expected[0].faceAt(p);
        if (!hit || hit->seen == marker) continue;
        // The cosine between the face's normal and the way to the light, at the times when
        // the marker leaves the pixel to the cube; its largest and smallest.
        int front = -1;
        int behind = -1;
        double most = -1.0;
        double least = 1.0;
        for (int k = 0; k < times; ++k) {
            if (expected[k].seenAt(p) != hit->seen) continue;
            const double time = 2.0 * pi * k / times;
            const glm::dvec3 light(std::cos(time), 0.0, std::sin(time));
            const double cosine = glm::dot(hit->normal, glm::normalize(light - hit->point));
            if (cosine > most) {
                most = cosine;
                front = k;
            }
            if (cosine < least) {
                least = cosine;
                behind = k;
            }
        }
        if (most < 0.25 || least > -0.1) continue;
        ++judged[hit->seen];
        const Rgb lit = frames[front].at(p.column, p.row);
        const Rgb unlit = frames[behind].at(p.column, p.row);
        const int litSum = lit.r + lit.g + lit.b;
        const int unlitSum = unlit.r + unlit.g + unlit.b;
        if (litSum <= unlitSum * 4 / 3 + 15 && wrong++ < 8)
            ADD_FAILURE() << "cube " << hit->seen << " not clearly brighter with the light in front (at " << front
                          << "/" << times << " of its turn, cosine " << most << ") " << describe(p, lit)
                          << " than behind (at " << behind << "/" << times << ", cosine " << least << ") "
                          << describe(p, unlit);
    }
    EXPECT_EQ(wrong, 0) << "pixels not clearly brighter with the light in front";
    // Only cube 0, about which the light circles, and cube 9 next to the circle have faces
    // that the light both clearly faces and clearly leaves; the others are too far from it.
    EXPECT_GE(judged[0], 200);
    EXPECT_GE(judged[9], 30);
}

// --- Each face's texture ---

// A face corner in the cube's own space and its texture coordinate.
struct CornerUv {
    glm::dvec3 position;
    glm::dvec2 uv;
};

// A turn of the cube that brings one face to the eye, and the texture coordinates of
// that face's corners. The coordinates are the mesh's table written out again here, not
// read from `vertices`, so that a changed coordinate shows.
struct FaceTurn {
    const char* name;
    glm::dvec3 outward; // the face's normal in the cube's own space
    double degrees;
    glm::dvec3 axis;
    std::array<CornerUv, 4> corners;
};

void PrintTo(const FaceTurn& face, std::ostream* out) { *out << face.name; }

// u runs with x on the z and y faces and with y on the x faces; v runs with y on the z
// faces and against z on the others. Laid out by hand, a face to two lines: clang-format
// would give each field a line of its own.
// clang-format off
const FaceTurn faceTurns[] = {
    {"MinusZ", {0, 0, -1}, 180, {0, 1, 0},
     {{{{-0.5, -0.5, -0.5}, {0, 0}}, {{0.5, -0.5, -0.5}, {1, 0}}, {{0.5, 0.5, -0.5}, {1, 1}}, {{-0.5, 0.5, -0.5}, {0, 1}}}}},
    {"PlusZ", {0, 0, 1}, 0, {0, 1, 0},
     {{{{-0.5, -0.5, 0.5}, {0, 0}}, {{0.5, -0.5, 0.5}, {1, 0}}, {{0.5, 0.5, 0.5}, {1, 1}}, {{-0.5, 0.5, 0.5}, {0, 1}}}}},
    {"MinusX", {-1, 0, 0}, 90, {0, 1, 0},
     {{{{-0.5, 0.5, 0.5}, {1, 0}}, {{-0.5, 0.5, -0.5}, {1, 1}}, {{-0.5, -0.5, -0.5}, {0, 1}}, {{-0.5, -0.5, 0.5}, {0, 0}}}}},
    {"PlusX", {1, 0, 0}, -90, {0, 1, 0},
     {{{{0.5, 0.5, 0.5}, {1, 0}}, {{0.5, 0.5, -0.5}, {1, 1}}, {{0.5, -0.5, -0.5}, {0, 1}}, {{0.5, -0.5, 0.5}, {0, 0}}}}},
    {"MinusY", {0, -1, 0}, -90, {1, 0, 0},
     {{{{-0.5, -0.5, -0.5}, {0, 1}}, {{0.5, -0.5, -0.5}, {1, 1}}, {{0.5, -0.5, 0.5}, {1, 0}}, {{-0.5, -0.5, 0.5}, {0, 0}}}}},
    {"PlusY", {0, 1, 0}, 90, {1, 0, 0},
     {{{{-0.5, 0.5, -0.5}, {0, 1}}, {{0.5, 0.5, -0.5}, {1, 1}}, {{0.5, 0.5, 0.5}, {1, 0}}, {{-0.5, 0.5, 0.5}, {0, 0}}}}},
};
// clang-format on

// test.png's quadrants: red top left, green top right, blue bottom left, yellow bottom
// right; its top row is loaded at v = 1.
char hueAt(const glm::dvec2& uv) { return uv.y > 0.5 ? (uv.x < 0.5 ? 'r' : 'g') : (uv.x < 0.5 ? 'b' : 'y'); }

class FaceShown : public Frame, public ::testing::WithParamInterface<FaceTurn> {};

// Near each corner of the face turned to the eye the image shows the hue of the corner
// its texture coordinate names. Each face is two triangles whose shared edge runs through
// two opposite corners, so each corner is looked at on both sides of that diagonal.
TEST_P(FaceShown, WithTheImageTheRightWayRound)
{
    const FaceTurn& face = GetParam();
    const glm::dmat4 turn = glm::rotate(glm::dmat4(1.0), glm::radians(face.degrees), face.axis);
    ASSERT_LT(glm::length(glm::dvec3(turn * glm::dvec4(face.outward, 0.0)) - glm::dvec3(0, 0, 1)), 1e-9);
    const Image image = drawCube(glm::mat4(turn));
    const glm::dmat4 toCube = glm::inverse(turn);

    for (const double a : {-1.0, 1.0})
        for (const double b : {-1.0, 1.0})
            for (const glm::dvec2 offset : {glm::dvec2(0.38, 0.26), glm::dvec2(0.26, 0.38)}) {
                const glm::dvec3 world(a * offset.x, b * offset.y, 0.5);
                const glm::dvec3 onCube(toCube * glm::dvec4(world, 1.0));
                const CornerUv* corner = &face.corners[0];
                for (const CornerUv& candidate : face.corners)
                    if (glm::length(candidate.position - onCube) < glm::length(corner->position - onCube))
                        corner = &candidate;
                const Pixel p = projectInView(world);
                const Rgb c = image.at(p.column, p.row);
                EXPECT_EQ(hue(c), hueAt(corner->uv))
                    << "near the corner (" << corner->position.x << ", " << corner->position.y << ", "
                    << corner->position.z << ") " << describe(p, c);
            }
}

INSTANTIATE_TEST_SUITE_P(EachFace, FaceShown, ::testing::ValuesIn(faceTurns),
                         [](const ::testing::TestParamInfo<FaceTurn>& info) { return std::string(info.param.name); });

} // namespace
