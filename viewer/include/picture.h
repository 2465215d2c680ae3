// The surface texture's picture, decoded from the bytes of its file by stb_image.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// Why decodePicture turns a file away before it is decoded: stb_image finds no picture's
// size in it (its own refusal), or a size without pixels; or the picture has more pixels
// than the limit; or it is a file that the decoder would go wrong on (picture.cpp says how):
// a PGM or PPM with a number in its header beyond what the decoder takes or without all its
// samples, a JPEG whose Huffman tables are unsound, a Radiance file without all its data.
enum class Refusal {
    none,
    noPicture,
    noPixels,
    tooManyPixels,
    netpbmHeaderOrSamples,
    jpegHuffmanTables,
    radianceIncomplete
};

// Whether the file is a binary PGM or PPM, as stb_image tells the format: nothing else it
// decodes starts so.
bool isNetpbm(std::string_view file);

Refusal refusalBeforeDecoding(const std::string& file, std::size_t pixelLimit = picturePixelLimit);

// Any picture that stb_image decodes, whatever its format, channel count or bit depth, of
// at most `pixelLimit` pixels; nothing if the bytes hold none, or hold one only in part. The
// samples of a PGM or PPM are scaled to 8 bits by its largest sample value. The rows come
// bottom first; stb_image's vertical flip, which turns them, is off again afterwards.
std::optional<Picture> decodePicture(const std::string& file, std::size_t pixelLimit = picturePixelLimit);
