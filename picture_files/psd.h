// A Photoshop PSD made by hand: stb_image_write writes none.
#pragma once

#include "pixels.h"

#include <string>

namespace pictureFiles {

// RGB `rgb` (the rows top-down), 8 bits, no compression: the header, three empty sections,
// then one plane a channel.
std::string psd(int width, int height, const Pixels& rgb);

} // namespace pictureFiles
