// The header the two kinds share, and their samples.
#include "netpbm.h"

namespace pictureFiles {

namespace {

// Builds the text part; its last newline is the single whitespace byte after which the binary
// samples begin, so nothing more may be added there.
std::string netpbmHeader(int width, int height, int channels, unsigned largest)
{
    return (channels == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) + "\n" +
           std::to_string(largest) + "\n";
}

} // namespace

std::string sixteenBitNetpbm(int width, int height, int channels, const Pixels& pixels)
{
    std::string file = netpbmHeader(width, height, channels, 65535);
    // The high byte is the value itself: 0x10 is stored as 0x10 0xb5.
    for (const unsigned char value : pixels) file += {static_cast<char>(value), static_cast<char>(value ^ 0xa5)};
    return file;
}

std::string scaledNetpbm(int width, int height, int channels, const Pixels& pixels, unsigned largest)
{
    std::string file = netpbmHeader(width, height, channels, largest);
    for (const unsigned char value : pixels) {
        // Adding 127 rounds to nearest: value 200 with largest 15 gives 3127 / 255 = 12.
        const unsigned sample = (value * largest + 127) / 255;
        if (largest > 255) file += static_cast<char>(sample >> 8);
        file += static_cast<char>(sample);
    }
    return file;
}

} // namespace pictureFiles
