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

// `rows` are the scanlines with their filter bytes (of Adam7's seven passes in turn if
// `interlaced`); `extraChunks` go between the header and the pixel data.
std::string handMadePng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                        const std::string& extraChunks, const std::string& rows, bool interlaced = false);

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

// A binary PGM (1 channel) or PPM (3) of 8-bit `pixels` with samples of 0 to `largest`, two
// bytes each if it is over 255: each the nearest to its value's share of full brightness.
std::string scaledNetpbm(int width, int height, int channels, const std::vector<unsigned char>& pixels,
                         unsigned largest);

// `pixels` of `channels` bytes each as RGBA: grey as grey, alpha 255 where they have none.
std::vector<unsigned char> rgbaPixels(const std::vector<unsigned char>& pixels, int channels);

// A BMP with a BITMAPINFOHEADER of `rgba` (the rows top-down, 4 bytes a pixel), with
// `bitsPerPixel` 1, 4 or 8 (a palette of the picture's colours, of which there must be at
// most 2, 16 or 256), 16 (5 bits a colour), 24 or 32 (with alpha). Its rows are stored
// bottom-up, or top-down with a negative height in the header.
std::string bmp(int width, int height, int bitsPerPixel, bool topDown, const std::vector<unsigned char>& rgba);

// A Radiance HDR file of 8-bit RGB `pixels` (each byte v as the value v / 255), by
// stb_image_write: run-length coded for widths of 8 to 32767, plain 4-byte pixels otherwise.
std::string radiance(int width, int height, const std::vector<unsigned char>& pixels);

} // namespace testSupport
