// The GIF's header, palette and one image of LZW codes in sub-blocks.
#include "gif.h"

#include <cstddef>
#include <vector>

namespace pictureFiles {

namespace {

// The index into the palette of the pixel `i`, counted along the rows.
std::size_t colourOf(int i, int width) { return static_cast<std::size_t>((i % width / 2 + i / width / 2) % 4); }

} // namespace

std::string gif(int width, int height)
{
    std::string file = "GIF89a";
    file += {static_cast<char>(width), 0, static_cast<char>(height), 0, static_cast<char>(0x81), 0, 0};
    for (const auto& colour : patternColours) file.append(colour.begin(), colour.end());
    file += {0x2c, 0, 0, 0, 0, static_cast<char>(width), 0, static_cast<char>(height), 0, 0, 2};
    std::vector<int> codes;
    for (int i = 0; i < width * height; ++i) {
        if (i % 2 == 0) codes.push_back(4); // clear
        codes.push_back(static_cast<int>(colourOf(i, width)));
    }
    codes.push_back(5); // end
    std::string packedCodes;
    unsigned bits = 0;
    int count = 0;
    for (const int code : codes) {
        bits |= static_cast<unsigned>(code) << count;
        count += 3;
        while (count >= 8) {
            packedCodes += static_cast<char>(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) packedCodes += static_cast<char>(bits & 0xff);
    for (std::size_t at = 0; at < packedCodes.size(); at += 255) { // sub-blocks of at most 255 bytes
        const std::string block = packedCodes.substr(at, 255);
        file += static_cast<char>(block.size()) + block;
    }
    file += {0, 0x3b};
    return file;
}

Pixels gifPixels(int width, int height)
{
    Pixels rgba;
    for (int i = 0; i < width * height; ++i) {
        const auto& colour = patternColours[colourOf(i, width)];
        rgba.insert(rgba.end(), {colour[0], colour[1], colour[2], 255});
    }
    return rgba;
}

} // namespace pictureFiles
