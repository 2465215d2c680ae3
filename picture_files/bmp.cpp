// The rows at each bit depth, then the headers and the palette before them.
#include "bmp.h"

#include "byte_order.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictureFiles {

// The rows are built first, since the headers need their total size and the palette's length.
// `rgba` must hold width * height * 4 bytes.
std::string bmp(int width, int height, int bitsPerPixel, bool topDown, const Pixels& rgba)
{
    // Alpha is left out, so pixels that differ only in alpha share a palette entry.
    const auto colour = [&rgba](std::size_t pixel) { // 0xrrggbb
        return std::uint32_t{rgba[pixel * 4]} << 16 | std::uint32_t{rgba[pixel * 4 + 1]} << 8 | rgba[pixel * 4 + 2];
    };
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> palette;
    // Colours enter in the order they first appear, and a pixel's index is its colour's place in
    // that order. Deeper pictures keep the palette empty.
    if (bitsPerPixel <= 8)
        for (std::size_t i = 0; i < pixels; ++i)
            if (std::find(palette.begin(), palette.end(), colour(i)) == palette.end()) palette.push_back(colour(i));
    // Each row is padded to a multiple of 4 bytes: 45 pixels of 24 bits are 1080 bits, (1080 + 31)
    // / 32 = 34 words, so 136 bytes for 135 of samples.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32 * 4;
    std::string rows;
    for (int row = 0; row < height; ++row) {
        std::string bytes(rowBytes, '\0');
        for (int column = 0; column < width; ++column) {
            // Bottom-up, the first row stored is the picture's last, height - 1.
            const std::size_t pixel =
                static_cast<std::size_t>(topDown ? row : height - 1 - row) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(column);
            const unsigned char* rgbaOf = &rgba[pixel * 4];
            // The byte the pixel starts in; below 8 bits neighbours share it, as columns 0 and 1
            // do at 4 bits.
            const std::size_t at = static_cast<std::size_t>(column) * static_cast<std::size_t>(bitsPerPixel) / 8;
            switch (bitsPerPixel) {
            case 16:
                // Red lands in bits 10 to 14, green in 5 to 9, blue in 0 to 4: (255, 128, 0) gives
                // 0x7e00, stored as 00 7e.
                bytes.replace(at, 2,
                              littleEndian(static_cast<std::uint32_t>((rgbaOf[0] >> 3) << 10 | (rgbaOf[1] >> 3) << 5 |
                                                                      rgbaOf[2] >> 3),
                                           2));
                break;
            case 24:
                bytes.replace(
                    at, 3, {static_cast<char>(rgbaOf[2]), static_cast<char>(rgbaOf[1]), static_cast<char>(rgbaOf[0])});
                break;
            case 32: bytes.replace(at, 4, littleEndian(colour(pixel) | std::uint32_t{rgbaOf[3]} << 24, 4)); break;
            default: { // an index into the palette, the leftmost pixel in the highest bits
                const auto index =
                    static_cast<unsigned>(std::find(palette.begin(), palette.end(), colour(pixel)) - palette.begin());
                // At 1 bit, column 10 lies in byte 1 with shift 8 - 1 - 2 = 5.
                const int shift = 8 - bitsPerPixel - column * bitsPerPixel % 8;
                // Or-ed in, to keep the pixels already packed into this byte.
                bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) | index << shift);
            }
            }
        }
        rows += bytes;
    }
    // Where the rows begin: file header, info header, then 4 bytes a palette entry, so 62 with two
    // colours.
    const auto offset = static_cast<std::uint32_t>(14 + 40 + 4 * palette.size());
    std::string file = "BM" + littleEndian(offset + static_cast<std::uint32_t>(rows.size()), 4) + littleEndian(0, 4) +
                       littleEndian(offset, 4);
    // A negative height wraps to its two's complement: -60 is stored as c4 ff ff ff. The palette's
    // length is given because 0 would mean a full one at 8 bits or fewer.
    file += littleEndian(40, 4) + littleEndian(static_cast<std::uint32_t>(width), 4) +
            littleEndian(static_cast<std::uint32_t>(topDown ? -height : height), 4) + littleEndian(1, 2) +
            littleEndian(static_cast<std::uint32_t>(bitsPerPixel), 2) + littleEndian(0, 4) +
            littleEndian(static_cast<std::uint32_t>(rows.size()), 4) + littleEndian(2835, 4) + littleEndian(2835, 4) +
            littleEndian(static_cast<std::uint32_t>(palette.size()), 4) + littleEndian(0, 4);
    for (const std::uint32_t entry : palette) file += littleEndian(entry, 4); // blue, green, red, 0
    return file + rows;
}

} // namespace pictureFiles
