// PNG files made by hand, for what stb_image_write does not make: every bit depth and colour
// type, each filter, Adam7 interlacing, a palette, and headers that claim more than the file
// holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictureFiles {

// A chunk: its length, `type`, `data` and their CRC.
std::string pngChunk(const std::string& type, const std::string& data);

// `rows` are the scanlines with their filter bytes (of Adam7's seven passes in turn if
// `interlaced`); `extraChunks` go between the header and the pixel data.
std::string handMadePng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                        const std::string& extraChunks, const std::string& rows, bool interlaced = false);

// The samples a pixel has in each colour type (0 grey, 2 RGB, 3 a palette index, 4 grey and
// alpha, 6 RGBA).
int pngSamplesPerPixel(int colourType);

// A PNG of `samples` (the rows top-down, pngSamplesPerPixel(colourType) to a pixel, each of
// `depth` bits), its scanlines filtered in turn by each of the five filters, in Adam7's seven
// passes if `interlaced`; `extraChunks` go before the pixel data.
std::string filteredPng(int width, int height, int depth, int colourType, const std::vector<unsigned>& samples,
                        bool interlaced, const std::string& extraChunks = "");

// The pattern's four colours as a palette, in diagonal bands of 4-pixel squares.
std::string palettedPng(int width, int height);

// One colour, an orange red, all over: a PNG of 1-bit palette indices, whose rows compress to
// almost nothing and decode fast, so that even a picture of 64 Mi pixels takes some 8 KB.
std::string solidColourPng(std::uint32_t width, std::uint32_t height);

} // namespace pictureFiles
