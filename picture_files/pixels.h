// The pixels the picture files are made of: 8 bits a sample, the rows top-down; a pattern to
// fill them with, and the same pixels as RGBA.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace pictureFiles {

using Pixels = std::vector<unsigned char>;

// Where the first sample of the pixel at `column`, `row` is, in rows of `rowPixels` pixels of
// `channels` samples.
std::size_t sampleAt(int column, int row, int rowPixels, int channels);

// The pattern's four colours, red, green, blue and yellow, as RGB.
inline constexpr std::array<std::array<unsigned char, 3>, 4> patternColours = {
    {{220, 50, 50}, {50, 190, 70}, {50, 90, 220}, {235, 200, 40}}};

// Four quadrants in the pattern's colours (top left, top right, bottom left, bottom right),
// each a checkerboard of 8-pixel squares at full and at 70 % brightness, so that a picture
// shows which way up and round it is and where its rows start. `channels` bytes a pixel: 1
// grey (the quadrants in four greys), 2 grey and alpha, 3 RGB, 4 RGBA (alpha falling from 255
// at the top to 55 at the bottom, which the frames ignore).
Pixels patternPixels(int width, int height, int channels);

// `pixels` of `channels` bytes each as RGBA: grey as grey, alpha 255 where they have none.
Pixels rgbaPixels(const Pixels& pixels, int channels);

} // namespace pictureFiles
