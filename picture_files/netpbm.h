// Binary PGM (1 channel, grey) and PPM (3, RGB) files, of 8-bit `pixels` (the rows top-down).
#pragma once

#include "pixels.h"

#include <string>

namespace pictureFiles {

// 16 bits a sample: each byte v of `pixels` as the sample v * 256 plus a low byte that a
// decoder must drop.
std::string sixteenBitNetpbm(int width, int height, int channels, const Pixels& pixels);

// Samples of 0 to `largest`, two bytes each if it is over 255: each the nearest to its
// value's share of full brightness.
std::string scaledNetpbm(int width, int height, int channels, const Pixels& pixels, unsigned largest);

} // namespace pictureFiles
