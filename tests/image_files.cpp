// Picture files in memory: stb_image_write's encoders, PNG chunks put together with zlib,
// Netpbm files, and the pattern.
#include "image_files.h"

#include <stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace testSupport {

namespace {

// Serves as the write callback of the stb_image_write encoders, which may call it many times for
// one picture. `context` must point to a std::string, and since each piece goes on the end, the
// pieces join up in the order they are handed over.
void appendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// The most significant byte comes first, as PNG wants its lengths, sizes and checksums. Each cast
// keeps just the low 8 bits of the shifted value, so 258 becomes the bytes 0, 0, 1, 2.
std::string bigEndian32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Takes the lowest `bytes` bytes, least significant first, and drops anything above them: 2835
// (0x0b13) in 4 bytes is 13 0b 00 00. `bytes` must not exceed 4, or the shift would reach the
// width of the value.
std::string littleEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
    return out;
}

// A binary PGM (one channel) or PPM (three) header.
std::string netpbmHeader(int width, int height, int channels, unsigned largest)
{
    // The single newline after the largest value ends the header; sample data must follow it
    // directly. A grey 3 x 2 picture with samples up to 255 starts "P5\n3 2\n255\n".
    return (channels == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) + "\n" +
           std::to_string(largest) + "\n";
}

} // namespace

std::string encoded(Format format, int width, int height, int channels, const std::vector<unsigned char>& pixels)
{
    std::string file;
    switch (format) {
    case Format::png:
        // PNG is the one format here whose encoder takes a row stride; width * channels says that
        // the rows lie back to back without padding.
        stbi_write_png_to_func(appendBytes, &file, width, height, channels, pixels.data(), width * channels);
        break;
    case Format::jpeg: stbi_write_jpg_to_func(appendBytes, &file, width, height, channels, pixels.data(), 90); break;
    case Format::bmp: stbi_write_bmp_to_func(appendBytes, &file, width, height, channels, pixels.data()); break;
    }
    return file;
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    // The checksum covers the type and the data but not the length, so these two are joined first
    // while the length counts the data alone. An empty chunk such as IEND therefore has length 0
    // and still a checksum over its four type letters.
    const std::string body = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + body + bigEndian32(static_cast<std::uint32_t>(crc));
}

// Width, height, depth and colour type go into the header as given, without a check against
// `rows`. That is what lets a caller declare a size its pixel data does not have.
std::string handMadePng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                        const std::string& extraChunks, const std::string& rows, bool interlaced)
{
    std::string header = bigEndian32(width) + bigEndian32(height);
    // The two zeros are the compression and filter methods, for which PNG defines no other value;
    // the last byte is 1 for Adam7.
    header += {static_cast<char>(bitDepth), static_cast<char>(colourType), 0, 0, static_cast<char>(interlaced)};
    // compressBound gives the worst-case size, so the buffer is large enough for any `rows`.
    // compress then overwrites packedSize with the length really used, and the resize below cuts
    // off the unused tail.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + extraChunks + pngChunk("IDAT", packed) +
           pngChunk("IEND", "");
}

std::vector<unsigned char> patternPixels(int width, int height, int channels)
{
    constexpr std::array<std::array<unsigned char, 3>, 4> colours = {
        {{220, 50, 50}, {50, 190, 70}, {50, 90, 220}, {235, 200, 40}}};
    constexpr std::array<unsigned char, 4> greys = {190, 100, 20, 140};
    std::vector<unsigned char> pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            // Yields 0 to 3 in the order of the colour tables: 2 for the lower half plus 1 for the
            // right half. With an odd size the middle row or column counts as lower or right.
            const int quadrant = (row >= height / 2) * 2 + (column >= width / 2);
            const bool dark = (row / 8 + column / 8) % 2 == 1;
            // Integer arithmetic rounds down: 220 becomes 154 in a dark square. Alpha is not
            // shaded.
            const auto shade = [dark](int value) { return static_cast<unsigned char>(dark ? value * 7 / 10 : value); };
            if (channels < 3) {
                pixels.push_back(shade(greys[quadrant]));
            } else {
                for (const unsigned char value : colours[quadrant]) pixels.push_back(shade(value));
            }
            // An even channel count means there is an alpha byte last. With height 4 the rows get
            // 255, 205, 155 and 105.
            if (channels % 2 == 0) pixels.push_back(static_cast<unsigned char>(255 - 200 * row / height));
        }
    return pixels;
}

std::string palettedPng(int width, int height)
{
    // Four entries of three bytes, in the order of the colours in patternPixels; the two tables
    // must be changed together.
    const std::string palette("\xdc\x32\x32"
                              "\x32\xbe\x46"
                              "\x32\x5a\xdc"
                              "\xeb\xc8\x28",
                              12);
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0'; // filter type: none
        // One byte per pixel, matching the bit depth of 8 passed below. At x = 5, y = 9 the index
        // is (1 + 2) % 4 = 3.
        for (int x = 0; x < width; ++x) rows += static_cast<char>((x / 4 + y / 4) % 4);
    }
    return handMadePng(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 8, 3,
                       pngChunk("PLTE", palette), rows);
}

std::string solidColourPng(std::uint32_t width, std::uint32_t height)
{
    // Eight pixels share a byte and a partly used one counts whole: width 10 takes 2 bytes plus
    // the filter byte. Widening before adding 7 keeps the sum from wrapping at huge widths.
    const std::string row(1 + (static_cast<std::size_t>(width) + 7) / 8, '\0'); // filter type none, index 0 throughout
    std::string rows;
    rows.reserve(row.size() * height);
    for (std::uint32_t y = 0; y < height; ++y) rows += row;
    return handMadePng(width, height, 1, 3, pngChunk("PLTE", "\xc8\x3c\x1e"), rows);
}

std::string sixteenBitNetpbm(int width, int height, int channels, const std::vector<unsigned char>& pixels)
{
    std::string file = netpbmHeader(width, height, channels, 65535);
    // High byte first, as Netpbm orders it. The XOR makes the low byte differ from the high one
    // for every value, so a decoder that picks the wrong byte shows a different picture.
    for (const unsigned char value : pixels) file += {static_cast<char>(value), static_cast<char>(value ^ 0xa5)};
    return file;
}

std::string scaledNetpbm(int width, int height, int channels, const std::vector<unsigned char>& pixels,
                         unsigned largest)
{
    std::string file = netpbmHeader(width, height, channels, largest);
    for (const unsigned char value : pixels) {
        // Adding 127 before dividing rounds to nearest: 200 with `largest` 15 is 11.76 and becomes
        // 3127 / 255 = 12. 0 stays 0 and 255 becomes `largest`.
        const unsigned sample = (value * largest + 127) / 255;
        if (largest > 255) file += static_cast<char>(sample >> 8);
        file += static_cast<char>(sample);
    }
    return file;
}

std::vector<unsigned char> rgbaPixels(const std::vector<unsigned char>& pixels, int channels)
{
    std::vector<unsigned char> rgba;
    rgba.reserve(pixels.size() / static_cast<std::size_t>(channels) * 4);
    // Steps a whole pixel at a time, so the size of `pixels` must be a multiple of `channels`.
    // Grey repeats its first byte, and alpha is the last byte of a pixel: {190, 255} becomes {190,
    // 190, 190, 255}.
    for (std::size_t at = 0; at < pixels.size(); at += static_cast<std::size_t>(channels)) {
        const bool grey = channels < 3;
        rgba.insert(rgba.end(), {pixels[at], pixels[at + (grey ? 0 : 1)], pixels[at + (grey ? 0 : 2)]});
        rgba.push_back(channels % 2 == 0 ? pixels[at + static_cast<std::size_t>(channels) - 1] : 255);
    }
    return rgba;
}

std::string bmp(int width, int height, int bitsPerPixel, bool topDown, const std::vector<unsigned char>& rgba)
{
    const auto colour = [&rgba](std::size_t pixel) { // 0xrrggbb
        return std::uint32_t{rgba[pixel * 4]} << 16 | std::uint32_t{rgba[pixel * 4 + 1]} << 8 | rgba[pixel * 4 + 2];
    };
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Colours are entered in order of first appearance from the top row, whichever way the rows
    // are stored, and alpha does not tell them apart. Above 8 bits the palette stays empty and
    // adds nothing to the offset below.
    std::vector<std::uint32_t> palette;
    if (bitsPerPixel <= 8)
        for (std::size_t i = 0; i < pixels; ++i)
            if (std::find(palette.begin(), palette.end(), colour(i)) == palette.end()) palette.push_back(colour(i));
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits need 15 bytes and take 16.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32 * 4;
    std::string rows;
    for (int row = 0; row < height; ++row) {
        std::string bytes(rowBytes, '\0');
        for (int column = 0; column < width; ++column) {
            // `row` counts in file order, so a bottom-up file starts with the picture's last row.
            const std::size_t pixel =
                static_cast<std::size_t>(topDown ? row : height - 1 - row) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(column);
            const unsigned char* rgbaOf = &rgba[pixel * 4];
            const std::size_t at = static_cast<std::size_t>(column) * static_cast<std::size_t>(bitsPerPixel) / 8;
            switch (bitsPerPixel) {
            case 16:
                // Five bits each with red highest and the top bit unused: pure red is 31 << 10 =
                // 0x7c00, stored as 00 7c.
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
                // At 4 bits, column 2 shifts by 4 and column 3 by 0, both within byte 1; at 8 bits
                // the shift is always 0. The OR keeps the neighbours already set and relies on the
                // row starting as zeros.
                const int shift = 8 - bitsPerPixel - column * bitsPerPixel % 8;
                bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) | index << shift);
            }
            }
        }
        rows += bytes;
    }
    // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry: at byte 70 with four colours.
    const auto offset = static_cast<std::uint32_t>(14 + 40 + 4 * palette.size());
    std::string file = "BM" + littleEndian(offset + static_cast<std::uint32_t>(rows.size()), 4) + littleEndian(0, 4) +
                       littleEndian(offset, 4);
    // The cast of a negative height keeps its two's complement bits, so -2 is written as fe ff ff
    // ff.
    file += littleEndian(40, 4) + littleEndian(static_cast<std::uint32_t>(width), 4) +
            littleEndian(static_cast<std::uint32_t>(topDown ? -height : height), 4) + littleEndian(1, 2) +
            littleEndian(static_cast<std::uint32_t>(bitsPerPixel), 2) + littleEndian(0, 4) +
            littleEndian(static_cast<std::uint32_t>(rows.size()), 4) + littleEndian(2835, 4) + littleEndian(2835, 4) +
            littleEndian(static_cast<std::uint32_t>(palette.size()), 4) + littleEndian(0, 4);
    for (const std::uint32_t entry : palette) file += littleEndian(entry, 4); // blue, green, red, 0
    return file + rows;
}

std::string radiance(int width, int height, const std::vector<unsigned char>& pixels)
{
    std::vector<float> values;
    values.reserve(pixels.size());
    // The HDR encoder takes floats, with 1.0 for full brightness: 255 becomes 1.0 and 51 becomes
    // 0.2.
    for (const unsigned char value : pixels) values.push_back(static_cast<float>(value) / 255.0f);
    std::string file;
    stbi_write_hdr_to_func(appendBytes, &file, width, height, 3, values.data());
    return file;
}

} // namespace testSupport
