// Picture files made in memory for the texture tests: by stb_image_write, or by hand for
// what it does not make (a palette, 16-bit samples, a header that lies about the size,
// Netpbm and Radiance files); and a pattern to fill them with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testSupport {

enum class Format { png, jpeg, bmp };

// `pixels` holds the rows top-down, `channels` bytes per pixel.
std::string encoded(Format format, int width, int height, int channels, const std::vector<unsigned char>& pixels);

std::string pngChunk(const std::string& type, const std::string& data);

// `rows` are the scanlines with their filter bytes; `extraChunks` go between the header
// and the pixel data.
std::string handMadePng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                        const std::string& extraChunks, const std::string& rows);

// Four quadrants, red, green, blue and yellow (top left, top right, bottom left, bottom
// right), each a checkerboard of 8-pixel squares at full and at 70 % brightness, so that a
// picture shows which way up and round it is and where its rows start. The rows top-down,
// `channels` bytes a pixel: 1 grey (the quadrants in four greys), 2 grey and alpha, 3 RGB,
// 4 RGBA (alpha falling from 255 at the top to 55 at the bottom, which the frames ignore).
std::vector<unsigned char> patternPixels(int width, int height, int channels);

// The pattern's four colours as a palette, in diagonal bands of 4-pixel squares.
std::string palettedPng(int width, int height);

// One colour, an orange red, all over: a PNG of 1-bit palette indices, whose rows compress to
// almost nothing and decode fast, so that even a picture of 64 Mi pixels takes some 8 KB.
std::string solidColourPng(std::uint32_t width, std::uint32_t height);

// A binary PGM (1 channel) or PPM (3) with 16 bits a sample: each byte v of `pixels` as the
// sample v * 256 plus a low byte that a decoder must drop.
std::string sixteenBitNetpbm(int width, int height, int channels, const std::vector<unsigned char>& pixels);

// A Radiance HDR file of 8-bit RGB `pixels` (each byte v as the value v / 255), by
// stb_image_write: run-length coded for widths of 8 to 32767, plain 4-byte pixels otherwise.
std::string radiance(int width, int height, const std::vector<unsigned char>& pixels);

} // namespace testSupport
