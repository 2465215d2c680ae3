// Every limit that test.png meets, at its edge and one past it, given to the real cube_scene:
// the driver's largest texture side on each axis (asked of the driver), the pixel limit and
// the size limit of a data file. Each row shows the picture (the cubes painted in its one
// colour) or the report and grey cubes, judged as the user sees them: the whole frame
// against its reference, the output byte for byte, and the end on Escape.
#include "data_files.h"
#include "data_reading.h"
#include "fixed_clock.h"
#include "fixed_scenes.h"
#include "frame_cases.h"
#include "frame_verdict.h"
#include "harness.h"
#include "in_process_viewer.h"
#include "picture.h"
#include "picture_files.h"
#include "running_program.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>

using namespace harness;
using namespace inProcess;
using namespace pictureFiles;
using namespace testSupport;

namespace {

// What the user gets.
enum class Gets { picture, report };

struct Limit {
    const char* name;
    // Writes test.png into the working directory, for a driver whose largest texture side
    // is the second argument.
    void (*write)(const TempDir& work, std::uint32_t largestSide);
    Gets gets;
};

void PrintTo(const Limit& limit, std::ostream* out) { *out << limit.name; }

void writePicture(const TempDir& work, std::uint32_t width, std::uint32_t height)
{
    work.write(textureFile, solidColourPng(width, height));
}

// A picture of 2 x 2 pixels made `size` bytes long by zeros after its end, which the PNG
// decoder never reads and which take no room on the disk.
void writePaddedPicture(const TempDir& work, std::uintmax_t size)
{
    writePicture(work, 2, 2);
    std::filesystem::resize_file(work.path() / textureFile, size);
}

// Sides that make exactly the pixel limit, and one pixel more; all four are well within the
// 16384 that every OpenGL 4.6 driver takes, so that only the pixel limit is at stake.
constexpr std::uint32_t limitWidth = 8192;
constexpr std::uint32_t limitHeight = picturePixelLimit / limitWidth;
static_assert(std::size_t{limitWidth} * limitHeight == picturePixelLimit);
constexpr std::uint32_t pastWidth = 8321;  // 53 x 157
constexpr std::uint32_t pastHeight = 8065; // 5 x 1613
static_assert(std::size_t{pastWidth} * pastHeight == picturePixelLimit + 1);

const Limit limits[] = {
    {"AsWideAsTheLargestTexture", [](const TempDir& work, std::uint32_t side) { writePicture(work, side, 1); },
     Gets::picture},
    {"OnePixelWider", [](const TempDir& work, std::uint32_t side) { writePicture(work, side + 1, 1); }, Gets::report},
    {"AsTallAsTheLargestTexture", [](const TempDir& work, std::uint32_t side) { writePicture(work, 1, side); },
     Gets::picture},
    {"OnePixelTaller", [](const TempDir& work, std::uint32_t side) { writePicture(work, 1, side + 1); }, Gets::report},
    {"AsManyPixelsAsTheLimit", [](const TempDir& work, std::uint32_t) { writePicture(work, limitWidth, limitHeight); },
     Gets::picture},
    {"OnePixelMore", [](const TempDir& work, std::uint32_t) { writePicture(work, pastWidth, pastHeight); },
     Gets::report},
    {"AsLargeAsTheSizeLimit", [](const TempDir& work, std::uint32_t) { writePaddedPicture(work, dataFileSizeLimit); },
     Gets::picture},
    {"OneByteLarger", [](const TempDir& work, std::uint32_t) { writePaddedPicture(work, dataFileSizeLimit + 1); },
     Gets::report},
};

class TextureLimit : public ::testing::TestWithParam<Limit>, public RunningProgram {};

// With the clocks stopped every frame is the one of the light at time 0: the references of
// a picture all of that colour, and of none.
TEST_P(TextureLimit, PictureUpToTheLimitReportPastIt)
{
    const Limit& limit = GetParam();
    const int largestSide = inProcess::largestTextureSide(display);
    ASSERT_GE(largestSide, static_cast<int>(pastWidth)) << "the driver's largest texture side";
    limit.write(work, static_cast<std::uint32_t>(largestSide));

    const Window window = start("cube_scene", frozenClock(chosenClock, Timer::stopped), {}, FirstFrame::drawn);
    ASSERT_NE(window, noWindow);
    const FrameCase frame =
        namedFrame(limit.gets == Gets::picture ? "cube_scene_solid_colour" : "cube_scene_no_picture");
    const Image reference = readPng(referencePath(frame));
    expectMatchesReference(captureOnceShowing(display.connection(), window, reference), reference, frame.name);
    const std::optional<long> peakKiB = peakResidentKiB(process().pid());
    expectCleanEscape(window);
    EXPECT_EQ(process().out(), limit.gets == Gets::picture ? "" : "failed to load test.png\n");
    std::cout << "[observed] " << limit.name << ": largest texture side " << largestSide << ", test.png "
              << std::filesystem::file_size(work.path() / textureFile) << " bytes, peak "
              << (peakKiB ? *peakKiB / 1024 : -1) << " MiB" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Edges, TextureLimit, ::testing::ValuesIn(limits),
                         [](const ::testing::TestParamInfo<Limit>& info) { return std::string(info.param.name); });

} // namespace
