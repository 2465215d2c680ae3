// Reading the reference pictures, the test's verdict with the pictures it leaves when it
// fails, and the capture of a window showing a reference.
#include "frame_verdict.h"

#include "frame_comparison.h"
#include "running_program.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <cstddef>
#include <iostream>

using namespace harness;
using namespace std::chrono_literals;

namespace testSupport {

Image readPng(const std::filesystem::path& path)
{
    Image image;
    int channels = 0;
    // The 3 asks stb_image for RGB whatever the file holds; channels only receives the file's own
    // count.
    unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (!pixels) return Image{};
    // Widening to size_t comes before the multiplication, so the product is not computed in int. A
    // 1280 x 720 picture gives 2764800 bytes, copied here before stb's buffer is freed.
    image.rgb.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height * 3);
    stbi_image_free(pixels);
    return image;
}

void expectMatchesReference(const Image& frame, const Image& reference, const std::string& what)
{
    // Width 0 is what readPng returns for an unreadable file. A failed ASSERT leaves only this
    // function; the calling test goes on.
    ASSERT_GT(reference.width, 0) << "no reference " << what;
    ASSERT_EQ(frame.width, reference.width) << what;
    ASSERT_EQ(frame.height, reference.height) << what;
    Image marked;
    const FrameDifference difference = compareFrames(frame, reference, frameTolerance, &marked);
    std::cout << "[observed] against " << what << ": " << difference.differing << " pixels differ (at most "
              << frameTolerance.pixels << " may), " << difference.changed << " not identical, largest difference "
              << difference.largest << std::endl;
    // An EXPECT, not an ASSERT, so that a failing comparison still reaches the code below that
    // writes the pictures.
    EXPECT_LE(difference.differing, frameTolerance.pixels)
        << "pixels differing from " << what << " by more than " << frameTolerance.level
        << " levels, with no match within " << frameTolerance.radius << " pixel";
    if (difference.differing <= frameTolerance.pixels) return;
    const std::filesystem::path framePath = testOutputPath("frame.png");
    const std::filesystem::path differencePath = testOutputPath("difference.png");
    // The paths are printed only if both pictures were written; if the frame fails, the difference
    // is not tried.
    if (frame.writePng(framePath) && marked.writePng(differencePath))
        std::cout << "[frame] " << framePath.string() << "\n[difference] " << differencePath.string()
                  << " (red: differing, yellow: changed within the tolerance)" << std::endl;
}

Image captureOnceShowing(Display* x, Window window, const Image& expected)
{
    // Each look waits up to a second for a presentation of its own: no sleep between them.
    Image image;
    waitUntil(30s, 0ms, [&] {
        // The result is ignored on purpose of the loop: a window that presents nothing within the
        // second is captured and compared all the same.
        waitForFrames(x, window, 1, 1s);
        image = capture(x, window);
        // The sizes are compared first, so compareFrames runs only on pictures of equal size.
        return image.width == expected.width && image.height == expected.height &&
               compareFrames(image, expected, frameTolerance).differing <= frameTolerance.pixels;
    });
    // Running out of time is not reported here, so the caller has to judge the returned picture
    // itself.
    return image;
}

} // namespace testSupport
