// Decoding with stb_image in ways that keep clear of its faults. Debian 12's version (2.27),
// asked for a channel count other than the file's own, converts 16-bit PNM (PPM, PGM)
// samples as 8-bit ones and reads past its buffer; and its Radiance HDR decoder loops
// forever when the run-length data of a scanline ends with the file. So it is always asked
// for the file's own count, and the expansion to RGBA is done here; and a Radiance file is
// decoded only when it holds every byte the decoder will read. Both 2.27 and Debian 13's
// 2.30 take a 16-bit PNM sample's bytes the wrong way round, which is undone here.
#include "picture.h"

#include <stb_image.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <string_view>

namespace {

// Where stb_image starts reading a Radiance file's pixels: after the signature line, the
// header lines up to an empty one (which a line starting with a NUL counts as) and the
// resolution line.
std::size_t radianceDataStart(std::string_view file)
{
    std::size_t next = 0;
    const auto line = [&] { // where the line starts; `next` moves past its end
        const std::size_t start = next;
        const std::size_t end = file.find('\n', start);
        next = end == std::string_view::npos ? file.size() : end + 1;
        return start;
    };
    line();
    for (std::size_t start = line(); start < file.size() && file[start] != '\n' && file[start] != '\0'; start = line()) {
    }
    line();
    return next;
}

// Whether `data` holds every byte stb_image reads for a width x height picture, following
// its decoder: scanlines of 8 to 32767 pixels that begin 2, 2 and the width are run-length
// coded, each of the four channels in runs (a count above 128, then one value) and dumps
// (a count, then that many values); any other scanline makes it read the rest of the
// picture as plain 4-byte pixels, as it reads every picture of another width. Where the
// decoder gives up on bad data itself, the data counts as complete: decoding ends.
bool radianceDataComplete(std::string_view data, int width, int height)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width < 8 || width >= 32768) return data.size() >= 4 * pixels;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(data[at]); };
    std::size_t at = 0;
    for (int row = 0; row < height; ++row) {
        if (data.size() - at < 4) return false;
        if (byte(at) != 2 || byte(at + 1) != 2 || (byte(at + 2) & 0x80) != 0) return data.size() - at >= 4 * pixels;
        if ((byte(at + 2) << 8 | byte(at + 3)) != width) return true;
        at += 4;
        for (int channel = 0; channel < 4; ++channel)
            for (int column = 0; column < width;) {
                if (at == data.size()) return false;
                const int count = byte(at++);
                const bool run = count > 128;
                const int length = run ? count - 128 : count;
                if (length > width - column) return true;
                const std::size_t values = run ? 1 : static_cast<std::size_t>(length);
                if (data.size() - at < values) return false;
                at += values;
                column += length;
            }
    }
    return true;
}

// Whether stb_image takes the two bytes of a 16-bit PNM sample the wrong way round, as
// 2.27 and 2.30 do on a little-endian machine (the format is big-endian): asked once, of a
// PGM of one pixel.
bool pnmSamplesSwapped()
{
    static const bool swapped = [] {
        const std::string_view probe("P5 1 1 65535\n\x12\x34");
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_us* sample = stbi_load_16_from_memory(reinterpret_cast<const stbi_uc*>(probe.data()),
                                                   static_cast<int>(probe.size()), &width, &height, &channels, 1);
        const bool result = sample && *sample == 0x3412;
        stbi_image_free(sample);
        return result;
    }();
    return swapped;
}

// A binary PPM or PGM with 16 bits a sample (stb_image's test for the format is these two
// bytes; every format it tries before it has a signature of its own).
bool sixteenBitPnm(const std::string& file, const stbi_uc* bytes, int size)
{
    return file.size() >= 2 && file[0] == 'P' && (file[1] == '5' || file[1] == '6') &&
           stbi_is_16_bit_from_memory(bytes, size);
}

// `count` pixels of `channels` samples, sample i being sample(i), as RGBA. Grey stays grey,
// and alpha is 255 where the file has none, as stb_image's own conversion makes them.
template <typename Sample>
std::vector<unsigned char> expandedToRgba(std::size_t count, int channels, const Sample& sample)
{
    std::vector<unsigned char> rgba(count * 4);
    const auto perPixel = static_cast<std::size_t>(channels);
    const bool grey = channels < 3;
    const bool alpha = channels == 2 || channels == 4;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = i * perPixel;
        unsigned char* to = &rgba[i * 4];
        to[0] = sample(from);
        to[1] = sample(from + (grey ? 0 : 1));
        to[2] = sample(from + (grey ? 0 : 2));
        to[3] = alpha ? sample(from + perPixel - 1) : 255;
    }
    return rgba;
}

} // namespace

std::optional<Picture> decodePicture(const std::string& file)
{
    if (file.empty() || file.size() > INT_MAX) return std::nullopt;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
    const int size = static_cast<int>(file.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes, size, &width, &height, &channels) || width <= 0 || height <= 0 || channels < 1 ||
        channels > 4)
        return std::nullopt;
    if (stbi_is_hdr_from_memory(bytes, size) &&
        !radianceDataComplete(std::string_view(file).substr(radianceDataStart(file)), width, height))
        return std::nullopt;

    // The file's first row is its top; OpenGL's first row is the bottom.
    stbi_set_flip_vertically_on_load(1);
    int fileChannels = 0;
    Picture picture{0, 0, {}};
    if (sixteenBitPnm(file, bytes, size)) {
        // The 8-bit result would be each sample's low byte: the samples are taken whole and
        // their high bytes kept, as stb_image makes 8 bits of the 16 of a PNG.
        const bool swapped = pnmSamplesSwapped();
        const std::unique_ptr<stbi_us, void (*)(void*)> decoded(
            stbi_load_16_from_memory(bytes, size, &picture.width, &picture.height, &fileChannels, channels),
            stbi_image_free);
        if (!decoded) return std::nullopt;
        const stbi_us* samples = decoded.get();
        picture.rgba = expandedToRgba(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
                                      channels, [samples, swapped](std::size_t i) {
                                          return static_cast<unsigned char>(swapped ? samples[i] & 0xff : samples[i] >> 8);
                                      });
    } else {
        const std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
            stbi_load_from_memory(bytes, size, &picture.width, &picture.height, &fileChannels, channels),
            stbi_image_free);
        if (!decoded) return std::nullopt;
        const stbi_uc* samples = decoded.get();
        picture.rgba = expandedToRgba(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
                                      channels, [samples](std::size_t i) { return samples[i]; });
    }
    return picture;
}
