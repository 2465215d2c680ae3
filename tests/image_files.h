// Picture files made in memory for the texture tests: by stb_image_write, or by hand for
// what it does not make (a palette, 16-bit samples, a header that lies about the size).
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

} // namespace testSupport
