// Picture files written by stb_image_write, in memory.
#pragma once

#include "pixels.h"

#include <string>

namespace pictureFiles {

// PNG; JPEG at quality 90 (its colours at half resolution); BMP (with a BITMAPV4HEADER and bit
// masks where there is alpha); TGA, plain or run-length coded; Radiance HDR (each byte v as
// the value v / 255, run-length coded for widths of 8 to 32767, plain 4-byte pixels
// otherwise).
enum class Format { png, jpeg, bmp, tga, runLengthTga, radiance };

// `pixels` holds the rows top-down, `channels` bytes per pixel.
std::string encoded(Format format, int width, int height, int channels, const Pixels& pixels);

} // namespace pictureFiles
