// cube_scene's frame drawn in this process with the light at chosen times and read back
// from the back buffer: each pixel is judged against what the camera ought to see there.
#include "camera.h"
#include "harness.h"
#include "scene.h"
#include "scene_view.h"
#include "viewer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace harness;
using namespace sceneView;
using namespace testSupport;

namespace {

class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        useDisplayInProcess(display);
        work.copyData();
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(work.path());
        window = openWindow();
        ASSERT_NE(window, nullptr);
        viewer.emplace(setupViewer());
    }

    void TearDown() override
    {
        viewer.reset();
        glfwTerminate();
        std::filesystem::current_path(previousDir);
    }

    Image drawAt(double time)
    {
        glfwSetTime(time);
        drawScene(*viewer, cubeScene);
        std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return fromBottomUp(rgb);
    }

    VirtualDisplay display;
    TempDir work;
    std::filesystem::path previousDir;
    GLFWwindow* window = nullptr;
    std::optional<Viewer> viewer;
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
    for (std::size_t i = 0; i < sceneView::cubePositions.size(); ++i) {
        const std::optional<Pixel> centre = project(sceneView::cubePositions[i]);
        ASSERT_TRUE(centre) << "cube " << i;
        const int seen = expected.seenAt(*centre);
        if (seen == marker) ++centresAccounted;
        if (seen != static_cast<int>(i)) continue;
        ++centresAccounted;
        SCOPED_TRACE("cube " + std::to_string(i));
        expectTextured(*centre, image.at(centre->column, centre->row));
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
    const Pixel start = *project({1.0, 0.0, 0.0});
    const Pixel quarter = *project({0.0, 0.0, 1.0});
    const Pixel cubeZero = *project({0.0, 0.0, 0.0});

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

} // namespace
