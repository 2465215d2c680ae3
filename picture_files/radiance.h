// Radiance HDR files made by hand, whose scanlines are run-length coded or flat as asked,
// where stb_image_write codes every scanline it can.
#pragma once

#include "pixels.h"

#include <string>

namespace pictureFiles {

// A Radiance file of 8-bit `rgb` (the rows top-down), each colour the value whose 1/2.2
// power, as a decoder makes 8 bits of it, gives it back: its first `codedRows` scanlines are
// run-length coded and the rest flat, 4 bytes a pixel.
std::string handMadeRadiance(int width, int height, const Pixels& rgb, int codedRows);

} // namespace pictureFiles
