// A made picture's verdict from its pixels, or from the decoder's once they are compared.
#include "expected_verdicts.h"

#include "verdicts.h"

#include <stb_image.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>

using pictureFiles::Pixels;

// Rows made top-down are flipped to bottom-up before pictureVerdict sees them, and `nearly` ends
// in `exactly` too, so both kinds of verdict rest on the same row order.
std::string exactly(int width, int height, const Pixels& rgba)
{
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    Pixels bottomUp;
    // For 10 x 9 pixels a row is 40 bytes, and the first one copied is y = 8, bytes 320 to 359.
    for (int y = height - 1; y >= 0; --y)
        bottomUp.insert(bottomUp.end(), rgba.begin() + static_cast<std::ptrdiff_t>(row * y),
                        rgba.begin() + static_cast<std::ptrdiff_t>(row * (y + 1)));
    return pictureVerdict(width, height, bottomUp.data());
}

std::string nearly(const std::string& name, const std::string& file, int width, int height, const Pixels& rgba,
                   int largestError, double meanError)
{
    int decodedWidth = 0;
    int decodedHeight = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()), static_cast<int>(file.size()),
                              &decodedWidth, &decodedHeight, &channels, 4),
        stbi_image_free);
    // Must precede the loop, which reads as many decoded samples as `rgba` holds, width * height *
    // 4.
    if (!decoded || decodedWidth != width || decodedHeight != height) throw NotNearly(name + ": not decoded whole");
    int largest = 0;
    double sum = 0;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const int error = std::abs(decoded.get()[i] - rgba[i]);
        largest = std::max(largest, error);
        sum += error;
    }
    // Alpha samples count in the mean too.
    const double mean = sum / static_cast<double>(rgba.size());
    // An error equal to its limit passes: with limits 4 and 1, a single sample 5 levels off
    // throws, however small the mean.
    if (largest > largestError || mean > meanError)
        throw NotNearly(name + ": decoded " + std::to_string(largest) + " levels off, " + std::to_string(mean) +
                        " on average");
    return exactly(width, height, Pixels(decoded.get(), decoded.get() + rgba.size()));
}
