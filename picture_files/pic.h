// A Softimage PIC made by hand: stb_image_write writes none.
#pragma once

#include "pixels.h"

#include <string>

namespace pictureFiles {

// The signature, 84 bytes of comment, "PICT", the size, then one packet of uncompressed RGB
// `rgb` (the rows top-down).
std::string pic(int width, int height, const Pixels& rgb);

} // namespace pictureFiles
