// A GIF made by hand: stb_image_write writes none.
#pragma once

#include "pixels.h"

#include <string>

namespace pictureFiles {

// The pattern's four colours in diagonal bands of 2-pixel squares, each pixel coded on its
// own: a clear code before every two pixels keeps the LZW codes 3 bits wide. Sides of up to
// 255 pixels.
std::string gif(int width, int height);

// The picture gif() codes, as RGBA (the rows top-down).
Pixels gifPixels(int width, int height);

} // namespace pictureFiles
