// Picture files in memory: stb_image_write's encoders, and PNG chunks put together with zlib.
#include "image_files.h"

#include <stb_image_write.h>
#include <zlib.h>

#include <cstddef>

namespace testSupport {

namespace {

void appendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::string bigEndian32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

} // namespace

std::string encoded(Format format, int width, int height, int channels, const std::vector<unsigned char>& pixels)
{
    std::string file;
    switch (format) {
    case Format::png: stbi_write_png_to_func(appendBytes, &file, width, height, channels, pixels.data(), width * channels); break;
    case Format::jpeg: stbi_write_jpg_to_func(appendBytes, &file, width, height, channels, pixels.data(), 90); break;
    case Format::bmp: stbi_write_bmp_to_func(appendBytes, &file, width, height, channels, pixels.data()); break;
    }
    return file;
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + body + bigEndian32(static_cast<std::uint32_t>(crc));
}

std::string handMadePng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                        const std::string& extraChunks, const std::string& rows)
{
    std::string header = bigEndian32(width) + bigEndian32(height);
    header += {static_cast<char>(bitDepth), static_cast<char>(colourType), 0, 0, 0};
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + extraChunks + pngChunk("IDAT", packed) +
           pngChunk("IEND", "");
}

} // namespace testSupport
