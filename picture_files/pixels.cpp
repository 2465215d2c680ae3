// The pattern, and pixels of any channel count as RGBA.
#include "pixels.h"

namespace pictureFiles {

std::size_t sampleAt(int column, int row, int rowPixels, int channels)
{
    return (static_cast<std::size_t>(row) * static_cast<std::size_t>(rowPixels) + static_cast<std::size_t>(column)) *
           static_cast<std::size_t>(channels);
}

Pixels patternPixels(int width, int height, int channels)
{
    constexpr std::array<unsigned char, 4> greys = {190, 100, 20, 140};
    Pixels pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            // Row half times two plus column half gives the index 0 to 3. With an odd size the
            // middle row or column falls in the later half: of 5 rows, 2 to 4 are the lower ones.
            const int quadrant = (row >= height / 2) * 2 + (column >= width / 2);
            const bool dark = (row / 8 + column / 8) % 2 == 1;
            // Integer arithmetic drops the fraction, so 235 darkens to 164.
            const auto shade = [dark](int value) { return static_cast<unsigned char>(dark ? value * 7 / 10 : value); };
            if (channels < 3) {
                pixels.push_back(shade(greys[quadrant]));
            } else {
                for (const unsigned char value : patternColours[quadrant]) pixels.push_back(shade(value));
            }
            // Even channel counts, 2 and 4, carry alpha, which the checkerboard does not darken.
            // Row 50 of 100 gets 155.
            if (channels % 2 == 0) pixels.push_back(static_cast<unsigned char>(255 - 200 * row / height));
        }
    return pixels;
}

Pixels rgbaPixels(const Pixels& pixels, int channels)
{
    Pixels rgba;
    rgba.reserve(pixels.size() / static_cast<std::size_t>(channels) * 4);
    // The size must be a multiple of the channel count, or the last pixel would read past the end.
    for (std::size_t at = 0; at < pixels.size(); at += static_cast<std::size_t>(channels)) {
        const bool grey = channels < 3;
        rgba.insert(rgba.end(), {pixels[at], pixels[at + (grey ? 0 : 1)], pixels[at + (grey ? 0 : 2)]});
        rgba.push_back(channels % 2 == 0 ? pixels[at + static_cast<std::size_t>(channels) - 1] : 255);
    }
    return rgba;
}

} // namespace pictureFiles
