// PNG chunks put together with zlib, and scanlines packed and filtered as the format has them.
#include "png.h"

#include "byte_order.h"
#include "pixels.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

namespace pictureFiles {

namespace {

// Samples of `depth` bits packed as a PNG scanline holds them: the leftmost in the highest
// bits, 16-bit ones big-endian.
std::string packed(const std::vector<unsigned>& samples, int depth)
{
    // Rounds up to whole bytes: five 2-bit samples take 10 bits, so 2 bytes. The zero fill
    // matters, because shallow samples are merged in with OR and unused trailing bits stay 0.
    std::string bytes((samples.size() * static_cast<std::size_t>(depth) + 7) / 8, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (depth == 16) {
            bytes[2 * i] = static_cast<char>(samples[i] >> 8);
            bytes[2 * i + 1] = static_cast<char>(samples[i]);
        } else {
            const std::size_t bit = i * static_cast<std::size_t>(depth);
            // With depth 2, sample 1 starts at bit 2 and shifts left by 4, so a 3 becomes 0x30.
            // Depths 1, 2, 4 and 8 divide a byte evenly, so no sample straddles two. A sample must
            // fit its depth, or its extra bits would spill into its left neighbour.
            bytes[bit / 8] = static_cast<char>(static_cast<unsigned char>(bytes[bit / 8]) |
                                               samples[i] << (8 - depth - static_cast<int>(bit % 8)));
        }
    }
    return bytes;
}

// Picks the neighbour closest to left + up - upLeft. For 10, 20 and 12 the estimate is 18 and the
// distances are 8, 2 and 6, so up wins. Ties go to left, then up; a decoder uses the same order,
// so changing it would corrupt the picture.
int paeth(int left, int up, int upLeft)
{
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return left;
    return toUp <= toUpLeft ? up : upLeft;
}

// `row` with filter `type` (0 none, 1 sub, 2 up, 3 average, 4 Paeth) byte first, after
// `prior`, the row above it in its pass (empty for the pass's first).
std::string filtered(const std::string& row, const std::string& prior, int type, std::size_t pixelBytes)
{
    // Goes through unsigned char because plain char may be signed, and 0xff must count as 255, not
    // -1.
    const auto at = [](const std::string& bytes, std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(bytes[i]));
    };
    std::string out(1, static_cast<char>(type));
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Neighbours outside the row or above the pass count as 0. They come from the unfiltered
        // bytes, which are what a decoder has restored by then.
        const int left = i >= pixelBytes ? at(row, i - pixelBytes) : 0;
        const int up = prior.empty() ? 0 : at(prior, i);
        const int upLeft = i >= pixelBytes && !prior.empty() ? at(prior, i - pixelBytes) : 0;
        const std::array<int, 5> predictor = {0, left, up, (left + up) / 2, paeth(left, up, upLeft)};
        // The cast keeps the difference modulo 256: 10 - 250 is stored as 16, and a decoder's 16 +
        // 250 wraps back to 10.
        out += static_cast<char>(at(row, i) - predictor[static_cast<std::size_t>(type)]);
    }
    return out;
}

} // namespace

std::string pngChunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    // The CRC covers the type and the data but not the length, and the length counts the data
    // alone.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return bigEndian(static_cast<std::uint32_t>(data.size()), 4) + body + bigEndian(static_cast<std::uint32_t>(crc), 4);
}

std::string handMadePng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                        const std::string& extraChunks, const std::string& rows, bool interlaced)
{
    std::string header = bigEndian(width, 4) + bigEndian(height, 4);
    header += {static_cast<char>(bitDepth), static_cast<char>(colourType), 0, 0, static_cast<char>(interlaced)};
    // On the way in this is the buffer's capacity, the worst case for this input; compress
    // replaces it with the size actually written, to which the string is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packedRows(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packedRows.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packedRows.resize(packedSize);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + extraChunks + pngChunk("IDAT", packedRows) +
           pngChunk("IEND", "");
}

int pngSamplesPerPixel(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

std::string filteredPng(int width, int height, int depth, int colourType, const std::vector<unsigned>& samples,
                        bool interlaced, const std::string& extraChunks)
{
    struct Pass {
        int x, y, dx, dy;
    };
    // Each pass is a starting column and row and the steps between its pixels. Without
    // interlacing, one pass with steps of 1 visits everything.
    const std::vector<Pass> passes = interlaced
                                         ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                         : std::vector<Pass>{{0, 0, 1, 1}};
    const int channels = pngSamplesPerPixel(colourType);
    // The distance in bytes to the matching byte of the pixel on the left: 6 for 16-bit RGB, and 1
    // where a pixel is smaller than a byte.
    const auto pixelBytes = static_cast<std::size_t>(std::max(1, channels * depth / 8));
    std::string rows;
    int line = 0;
    for (const Pass& pass : passes) {
        // Starts empty for each pass, since a pass's first scanline must not be predicted from the
        // previous pass.
        std::string prior;
        // The width test skips passes without columns: at width 3 the second pass, starting at
        // column 4, would otherwise add lone filter bytes that a decoder does not expect.
        for (int y = pass.y; y < height && pass.x < width; y += pass.dy) {
            std::vector<unsigned> scanline;
            for (int x = pass.x; x < width; x += pass.dx)
                for (int c = 0; c < channels; ++c)
                    scanline.push_back(samples[sampleAt(x, y, width, channels) + static_cast<std::size_t>(c)]);
            const std::string row = packed(scanline, depth);
            // The line count runs on across passes, so the short early passes do not all begin
            // with filter 0.
            rows += filtered(row, prior, line++ % 5, pixelBytes);
            prior = row;
        }
    }
    return handMadePng(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), depth, colourType,
                       extraChunks, rows, interlaced);
}

std::string palettedPng(int width, int height)
{
    std::string palette;
    for (const auto& colour : patternColours) palette.append(colour.begin(), colour.end());
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0'; // filter type: none
        // The pixel at column 8, row 4 gets (2 + 1) % 4 = 3, the last palette entry.
        for (int x = 0; x < width; ++x) rows += static_cast<char>((x / 4 + y / 4) % 4);
    }
    return handMadePng(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 8, 3,
                       pngChunk("PLTE", palette), rows);
}

std::string solidColourPng(std::uint32_t width, std::uint32_t height)
{
    const std::string row(1 + (static_cast<std::size_t>(width) + 7) / 8, '\0'); // filter type none, index 0 throughout
    std::string rows;
    rows.reserve(row.size() * height);
    for (std::uint32_t y = 0; y < height; ++y) rows += row;
    // The palette has a single entry, so index 0 is the one valid value, and the all-zero rows
    // hold nothing else.
    return handMadePng(width, height, 1, 3, pngChunk("PLTE", "\xc8\x3c\x1e"), rows);
}

} // namespace pictureFiles
