// The surface texture's picture, decoded from the bytes of its file by stb_image.
#pragma once

#include <optional>
#include <string>
#include <vector>

// 8 bits a channel, RGBA, the bottom row first (OpenGL's first row is the bottom one).
struct Picture {
    int width;
    int height;
    std::vector<unsigned char> rgba;
};

// Any picture that stb_image decodes, whatever its format, channel count or bit depth;
// nothing if the bytes hold none, or hold one only in part.
std::optional<Picture> decodePicture(const std::string& file);
