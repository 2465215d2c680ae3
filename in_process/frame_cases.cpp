// The table of judged frames and their reference files.
#include "frame_cases.h"

#include "harness.h"
#include "picture_files.h"

#include <glm/gtc/constants.hpp>

#include <stdexcept>

using namespace pictureFiles;

namespace inProcess {

void PrintTo(const FrameCase& frame, std::ostream* out) { *out << frame.name; }

namespace {

// Pictures that differ from the shipped one where an upload can go wrong: not square
// (width and height swapped), RGB rows of a width whose 3 bytes a pixel are no multiple of
// 4 (OpenGL's default row alignment), grey, paletted, and 16-bit samples, here from a PPM.
// And files the decoder reads otherwise than most: a BMP with its rows top-down, as many
// tools write it, and a PPM whose samples go to 1023, each the picture of another frame.
std::string wideRgba() { return encoded(Format::png, 96, 48, 4, patternPixels(96, 48, 4)); }
std::string oddWidthRgb() { return encoded(Format::png, 45, 60, 3, patternPixels(45, 60, 3)); }
std::string grey() { return encoded(Format::png, 50, 50, 1, patternPixels(50, 50, 1)); }
std::string paletted() { return palettedPng(40, 56); }
std::string sixteenBitPpm() { return sixteenBitNetpbm(64, 64, 3, patternPixels(64, 64, 3)); }
// What a picture that shows is judged by when it is all one colour (as the limits' pictures
// are, which must decode cheaply), and what one that is no picture leaves.
std::string solidColour() { return solidColourPng(2, 2); }
std::string noPicture() { return ""; }
std::string topDownBmp() { return bmp(45, 60, 24, true, rgbaPixels(patternPixels(45, 60, 3), 3)); }
std::string tenBitPpm() { return scaledNetpbm(64, 64, 3, patternPixels(64, 64, 3), 1023); }

} // namespace

// The light at the four quarters of its turn in cube_scene, where it stands beside, in
// front of (hiding cube 0), beside and behind the cubes near the origin; and at two
// opposite points in cube_field, which lights the whole field from two sides. The other
// pictures with the light at 0, where cube 0's face shows most of the picture.
const std::vector<FrameCase>& frameCases()
{
    constexpr double pi = glm::pi<double>();
    static const std::vector<FrameCase> cases = {
        {"cube_scene_light_0", "cube_scene", 0.0},
        {"cube_scene_light_quarter", "cube_scene", pi / 2},
        {"cube_scene_light_half", "cube_scene", pi},
        {"cube_scene_light_three_quarters", "cube_scene", 3 * pi / 2},
        {"cube_field_light_0", "cube_field", 0.0},
        {"cube_field_light_half", "cube_field", pi},
        {"cube_scene_wide_rgba", "cube_scene", 0.0, wideRgba},
        {"cube_scene_odd_width_rgb", "cube_scene", 0.0, oddWidthRgb},
        {"cube_scene_grey", "cube_scene", 0.0, grey},
        {"cube_scene_paletted", "cube_scene", 0.0, paletted},
        {"cube_scene_16_bit_ppm", "cube_scene", 0.0, sixteenBitPpm},
        {"cube_scene_solid_colour", "cube_scene", 0.0, solidColour},
        {"cube_scene_no_picture", "cube_scene", 0.0, noPicture},
        {"cube_scene_top_down_bmp", "cube_scene", 0.0, topDownBmp},
        {"cube_scene_10_bit_ppm", "cube_scene", 0.0, tenBitPpm},
    };
    return cases;
}

FrameCase stoppedClockFrame(const std::string& program)
{
    for (const FrameCase& frame : frameCases())
        if (frame.program == program && frame.lightTime == 0.0 && !frame.texture) return frame;
    throw std::invalid_argument("no frame of " + program + " at light time 0");
}

FrameCase namedFrame(const std::string& name)
{
    for (const FrameCase& frame : frameCases())
        if (frame.name == name) return frame;
    throw std::invalid_argument("no frame named " + name);
}

std::filesystem::path referencePath(const FrameCase& frame)
{
    return harness::sourceDir() / "tests" / "frames" / (std::string(frame.name) + ".png");
}

std::optional<std::string> textureOf(const FrameCase& frame)
{
    if (!frame.texture) return std::nullopt;
    return frame.texture();
}

} // namespace inProcess
