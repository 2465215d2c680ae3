// stb_image_write's encoders, writing into a string. Its one setting that a call here
// changes, whether a TGA is run-length coded, is left as it was found.
#include "stb_written.h"

#include <stb_image_write.h>

#include <cstddef>

namespace pictureFiles {

namespace {

// stb_image_write's output callback: `context` is the string being written.
void appendToString(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::string tga(int width, int height, int channels, const Pixels& pixels, bool runLength)
{
    const int wasRunLength = stbi_write_tga_with_rle;
    stbi_write_tga_with_rle = runLength ? 1 : 0;
    std::string file;
    stbi_write_tga_to_func(appendToString, &file, width, height, channels, pixels.data());
    stbi_write_tga_with_rle = wasRunLength;
    return file;
}

std::string radiance(int width, int height, int channels, const Pixels& pixels)
{
    std::vector<float> values;
    values.reserve(pixels.size());
    for (const unsigned char value : pixels) values.push_back(static_cast<float>(value) / 255.0f);
    std::string file;
    stbi_write_hdr_to_func(appendToString, &file, width, height, channels, values.data());
    return file;
}

} // namespace

std::string encoded(Format format, int width, int height, int channels, const Pixels& pixels)
{
    std::string file;
    switch (format) {
    case Format::png:
        stbi_write_png_to_func(appendToString, &file, width, height, channels, pixels.data(), width * channels);
        break;
    case Format::jpeg: stbi_write_jpg_to_func(appendToString, &file, width, height, channels, pixels.data(), 90); break;
    case Format::bmp: stbi_write_bmp_to_func(appendToString, &file, width, height, channels, pixels.data()); break;
    case Format::tga: return tga(width, height, channels, pixels, false);
    case Format::runLengthTga: return tga(width, height, channels, pixels, true);
    case Format::radiance: return radiance(width, height, channels, pixels);
    }
    return file;
}

} // namespace pictureFiles
