// Pixels as RGBE, and scanlines coded in runs and dumps.
#include "radiance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace pictureFiles {

namespace {

// An 8-bit RGB colour as RGBE, 8 bits of mantissa each with a shared exponent, for the
// value whose 1/2.2 power, as the decoder makes 8 bits of it, gives it back.
std::array<unsigned char, 4> rgbe(const unsigned char* rgb)
{
    std::array<double, 3> linear{};
    for (std::size_t c = 0; c < 3; ++c) linear[c] = std::pow(rgb[c] / 255.0, 2.2);
    const double largest = std::max({linear[0], linear[1], linear[2]});
    if (largest < 1e-9) return {0, 0, 0, 0};
    int exponent = 0;
    std::frexp(largest, &exponent);
    std::array<unsigned char, 4> bytes{};
    for (std::size_t c = 0; c < 3; ++c)
        bytes[c] = static_cast<unsigned char>(std::min(255.0, std::floor(std::ldexp(linear[c], 8 - exponent) + 0.5)));
    bytes[3] = static_cast<unsigned char>(exponent + 128);
    return bytes;
}

// One channel of a scanline as the decoder reads it run-length coded: runs of 3 to 127 equal
// values as a count above 128 and the value, the rest in dumps of a count and at most 128
// values.
std::string runLengthCoded(const Pixels& values)
{
    std::string out;
    std::string dump;
    const auto endDump = [&] {
        if (!dump.empty()) out += static_cast<char>(dump.size()) + dump;
        dump.clear();
    };
    for (std::size_t i = 0; i < values.size();) {
        std::size_t run = 1;
        while (i + run < values.size() && run < 127 && values[i + run] == values[i]) ++run;
        if (run >= 3) {
            endDump();
            out += {static_cast<char>(128 + run), static_cast<char>(values[i])};
            i += run;
        } else {
            dump += static_cast<char>(values[i++]);
            if (dump.size() == 128) endDump();
        }
    }
    endDump();
    return out;
}

} // namespace

std::string handMadeRadiance(int width, int height, const Pixels& rgb, int codedRows)
{
    std::string file =
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n";
    for (int row = 0; row < height; ++row) {
        std::vector<std::array<unsigned char, 4>> pixels;
        pixels.reserve(static_cast<std::size_t>(width));
        for (int column = 0; column < width; ++column) pixels.push_back(rgbe(&rgb[sampleAt(column, row, width, 3)]));
        if (row < codedRows) {
            file += {2, 2, static_cast<char>(width >> 8), static_cast<char>(width & 255)};
            for (std::size_t c = 0; c < 4; ++c) {
                Pixels channel;
                for (const auto& pixel : pixels) channel.push_back(pixel[c]);
                file += runLengthCoded(channel);
            }
        } else {
            for (const auto& pixel : pixels) file.append(pixel.begin(), pixel.end());
        }
    }
    return file;
}

} // namespace pictureFiles
