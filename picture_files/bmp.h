// BMP files made by hand, for the bit depths and row orders stb_image_write does not write.
#pragma once

#include "pixels.h"

#include <string>

namespace pictureFiles {

// A BMP with a BITMAPINFOHEADER of `rgba` (the rows top-down, 4 bytes a pixel), with
// `bitsPerPixel` 1, 4 or 8 (a palette of the picture's colours, of which there must be at
// most 2, 16 or 256), 16 (5 bits a colour), 24 or 32 (with alpha). Its rows are stored
// bottom-up, or top-down with a negative height in the header.
std::string bmp(int width, int height, int bitsPerPixel, bool topDown, const Pixels& rgba);

} // namespace pictureFiles
