// The per-pixel comparison with its neighbourhood allowance, the difference image, and the
// test's verdict with the pictures it leaves when it fails.
#include "frame_comparison.h"

#include "running_program.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iostream>

using namespace harness;

namespace testSupport {

namespace {

// The largest of the three channel differences counts, not their sum: (200, 200, 200) against
// (209, 203, 200) gives 9.
int channelDifference(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Whether `colour` is within the threshold of a pixel of `picture` within the radius of
// (column, row).
bool matchesNear(const Rgb& colour, const Image& picture, int column, int row, const FrameTolerance& tolerance)
{
    // The window is cut off at the picture's edges, so a pixel in a corner has fewer neighbours to
    // match, and at() is not asked for coordinates outside the picture.
    for (int y = std::max(row - tolerance.radius, 0); y <= std::min(row + tolerance.radius, picture.height - 1); ++y)
        for (int x = std::max(column - tolerance.radius, 0); x <= std::min(column + tolerance.radius, picture.width - 1);
             ++x)
            if (channelDifference(colour, picture.at(x, y)) <= tolerance.level) return true;
    return false;
}

void paint(Image& image, int column, int row, const Rgb& colour)
{
    // Rows follow one another without padding, 3 bytes a pixel. Nothing is range-checked here, so
    // the caller keeps column and row inside the image.
    std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(row) * image.width + column) * 3];
    p[0] = static_cast<std::uint8_t>(colour.r);
    p[1] = static_cast<std::uint8_t>(colour.g);
    p[2] = static_cast<std::uint8_t>(colour.b);
}

} // namespace

// Walks the reference's pixels and reads the frame at the same coordinates, so the frame must be
// at least as large; expectMatchesReference checks for equal sizes first. `marked` may be null
// when only the counts are wanted.
FrameDifference compareFrames(const Image& frame, const Image& reference, const FrameTolerance& tolerance,
                              Image* marked)
{
    FrameDifference difference{0, 0, 0};
    // The copy gives the marked image its size; the loop then paints over each pixel.
    if (marked) *marked = reference;
    for (int row = 0; row < reference.height; ++row)
        for (int column = 0; column < reference.width; ++column) {
            const Rgb seen = frame.at(column, row);
            const Rgb wanted = reference.at(column, row);
            const int here = channelDifference(seen, wanted);
            difference.largest = std::max(difference.largest, here);
            difference.changed += here > 0;
            // Both directions are needed. Where a one-pixel line is gone from the frame, the black
            // seen there still matches black beside the line in the reference; only the wanted
            // colour, sought in the frame, finds no match. An added line is caught the other way
            // round.
            const bool differs = here > tolerance.level && (!matchesNear(seen, reference, column, row, tolerance) ||
                                                            !matchesNear(wanted, frame, column, row, tolerance));
            difference.differing += differs;
            if (!marked) continue;
            // A quarter of the mean brightness, so white becomes 765 / 12 = 63 and the red and
            // yellow marks stand out.
            const int grey = (wanted.r + wanted.g + wanted.b) / 12;
            paint(*marked, column, row,
                  differs ? Rgb{255, 0, 0} : here > 0 ? Rgb{200, 200, 0} : Rgb{grey, grey, grey});
        }
    return difference;
}

Image readPng(const std::filesystem::path& path)
{
    // The viewer's texture loading turns stb_image's flip on for the whole process (and
    // turns it on again each time it loads); a picture is read top row first.
    stbi_set_flip_vertically_on_load(0);
    Image image;
    int channels = 0;
    // The final 3 makes stb_image deliver RGB whatever the file holds; `channels` receives the
    // file's own count.
    unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (!pixels) return Image{};
    image.rgb.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height * 3);
    stbi_image_free(pixels);
    return image;
}

void expectMatchesReference(const Image& frame, const Image& reference, const std::string& what)
{
    // These assertions return from this function before compareFrames could read outside a smaller
    // frame, but the calling test carries on.
    ASSERT_GT(reference.width, 0) << "no reference " << what;
    ASSERT_EQ(frame.width, reference.width) << what;
    ASSERT_EQ(frame.height, reference.height) << what;
    Image marked;
    const FrameDifference difference = compareFrames(frame, reference, frameTolerance, &marked);
    std::cout << "[observed] against " << what << ": " << difference.differing << " pixels differ (at most "
              << frameTolerance.pixels << " may), " << difference.changed << " not identical, largest difference "
              << difference.largest << std::endl;
    // An EXPECT, not an ASSERT, so that a failure still goes on to write the pictures below.
    EXPECT_LE(difference.differing, frameTolerance.pixels)
        << "pixels differing from " << what << " by more than " << frameTolerance.level
        << " levels, with no match within " << frameTolerance.radius << " pixel";
    if (difference.differing <= frameTolerance.pixels) return;
    const std::filesystem::path framePath = testOutputPath("frame.png");
    const std::filesystem::path differencePath = testOutputPath("difference.png");
    if (frame.writePng(framePath) && marked.writePng(differencePath))
        std::cout << "[frame] " << framePath.string() << "\n[difference] " << differencePath.string()
                  << " (red: differing, yellow: changed within the tolerance)" << std::endl;
}

} // namespace testSupport
