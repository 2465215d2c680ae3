// The real cube_field in a window on a private display: the listing it prints before its
// first frame, and at a stopped clock the one its seed gives; the cubes its screenshot shows
// where the printed positions project; and how it ends.
#include "camera.h"
#include "field_listing.h"
#include "field_view.h"
#include "fixed_clock.h"
#include "fixed_scenes.h"
#include "harness.h"
#include "pixel_colours.h"
#include "running_program.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace fieldView;
using namespace harness;
using inProcess::chosenClock;
using namespace testSupport;
using namespace std::chrono_literals;

namespace {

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
    const std::string atFirstFrame = process().out();
    const std::vector<glm::dvec3> positions = parseListing(atFirstFrame);
    EXPECT_EQ(positions.size(), 5000u);

    EXPECT_TRUE(framesGoOn(display.connection(), window)) << "frames stopped";
    expectCleanEscape(window);
    EXPECT_EQ(process().out(), atFirstFrame) << "printed more after the first frame";
}

// Each cube's centre pixel, where nothing else could show: far ones tell the far plane,
// and only the printed position (not its index) matters here.
void expectLoneCentresShown(const Image& image, const std::vector<glm::dvec3>& positions, const ExpectedField& expected)
{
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
        if (!alone || expected.at(*p) == Seen::unclear || isMarkerWhite(image.at(p->column, p->row))) continue;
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
    std::cout << "[observed] " << centres << " centres (" << farCentres << " at a depth of 101 or more)" << std::endl;
}

// A grid over the window and a finer lattice over each cube in view: what must be a cube is
// lit, what must be background is black, and the marker shows only along its path. Near
// cubes are large enough for their outlines to show each one's own turn, 24.3 degrees per
// index.
void expectCubesAndBackgroundWhereTheyProject(const Image& image, const std::vector<glm::dvec3>& positions,
                                              const ExpectedField& expected)
{
    std::vector<Pixel> pixels;
    for (int row = 4; row < windowHeight; row += 8)
        for (int column = 4; column < windowWidth; column += 8) pixels.push_back({column, row});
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
        if (isMarkerWhite(colour)) {
            ++marker;
            if (!expected.markerMayShow(p) && wrong++ < 8)
                ADD_FAILURE() << "marker off its path " << describe(p, colour);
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
    std::cout << "[observed] " << lit << " cube, " << black << " background and " << marker << " marker pixels"
              << std::endl;
}

// The last listed cube is drawn last of all, and shows over most of its outline.
void expectLastCubeShown(const Image& image, const std::vector<glm::dvec3>& positions, const ExpectedField& expected)
{
    int lastLit = 0;
    for (const Pixel p : latticeOver(positions.back())) {
        const Rgb colour = image.at(p.column, p.row);
        lastLit += expected.at(p) == Seen::cube && !isMarkerWhite(colour) && !isBlack(colour);
    }
    EXPECT_GE(lastLit, 60) << "the last listed cube, at (" << positions.back().x << ", " << positions.back().y << ", "
                           << positions.back().z << "), barely shows";
    std::cout << "[observed] " << lastLit << " pixels of the last cube" << std::endl;
}

// At the chosen clock, so that the field is the same every run: its last cube, its near
// cubes (turned each by its own index) and its cubes beyond a depth of 100 are in view.
TEST_F(CubeField, ShowsThePrintedCubesAndNothingElse)
{
    const Window window = start(frozenClock(chosenClock));
    ASSERT_NE(window, noWindow);
    ASSERT_TRUE(waitForFrames(display.connection(), window, 2));
    ASSERT_TRUE(process().out() == listingAt(chosenClock)) << "not the chosen clock's field";
    const std::vector<glm::dvec3> positions = parseListing(process().out());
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
    ASSERT_EQ(image.width, windowWidth);
    ASSERT_EQ(image.height, windowHeight);
    const ExpectedField expected(positions);

    expectLoneCentresShown(image, positions, expected);
    expectCubesAndBackgroundWhereTheyProject(image, positions, expected);
    expectLastCubeShown(image, positions, expected);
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
        runs.push_back(process().out());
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
