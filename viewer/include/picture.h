// The surface texture's picture, decoded from the bytes of its file by stb_image.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// 8 bits a channel, RGBA, the bottom row first (OpenGL's first row is the bottom one):
// width x height x 4 bytes.
struct Picture {
    int width;
    int height;
    std::unique_ptr<unsigned char, void (*)(void*)> rgba;
};

// More pixels than fit in 256 MiB as RGBA, which no real texture comes near: a small file
// can claim them, and the decoders then fill them all, taking seconds and gigabytes.
inline constexpr std::size_t picturePixelLimit = std::size_t{64} << 20;

// Any picture that stb_image decodes, whatever its format, channel count or bit depth, of
// at most `pixelLimit` pixels; nothing if the bytes hold none, or hold one only in part.
std::optional<Picture> decodePicture(const std::string& file, std::size_t pixelLimit = picturePixelLimit);
