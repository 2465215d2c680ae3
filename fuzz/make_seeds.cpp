// Writes the fuzz target's seed corpus and each seed's verdict: a small picture of each kind
// that stb_image decodes, made here (PNG, JPEG, Radiance, PGM and PPM by writers of this
// file, BMP by the tests' own, TGA and one kind each of JPEG and BMP by stb_image_write, GIF,
// PSD and Softimage PIC by hand), damaged ones that reach the decoders' faults and files at
// each guard's edges, each as a regular file; and one input of each other kind of file.
//   make_fuzz_seeds CORPUS_DIRECTORY VERDICTS_FILE
// A picture's verdict comes from the pixels it was made of, where its format keeps them.
// For a JPEG or Radiance file, whose decoding rounds, it is the decoder's picture, once that
// is seen to lie within a few levels of those pixels; a file that the decoder reads its own
// way has the decoder's picture as its verdict.
#include "image_files.h"
#include "verdicts.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace testSupport;

namespace {

using Pixels = std::vector<unsigned char>;

// Most pictures: no row a multiple of 4 bytes, with both shades of the pattern, and every
// pass of an interlaced PNG holding pixels.
constexpr int width = 10;
constexpr int height = 9;

struct Seed {
    std::string name;
    std::string file;
    std::string verdict;
};

[[noreturn]] void fail(const std::string& why)
{
    std::printf("make_fuzz_seeds: %s\n", why.c_str());
    std::exit(1);
}

void append(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Where the first sample of the pixel at `column`, `row` is, in rows of `rowPixels` pixels.
std::size_t sampleAt(int column, int row, int rowPixels, int channels)
{
    return (static_cast<std::size_t>(row) * static_cast<std::size_t>(rowPixels) + static_cast<std::size_t>(column)) *
           static_cast<std::size_t>(channels);
}

std::string bigEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
    return out;
}

// ---- verdicts ----

// The verdict on a picture that decodes to `rgba` (the rows top-down, as made) exactly.
std::string exactly(int pictureWidth, int pictureHeight, const Pixels& rgba)
{
    const std::size_t row = static_cast<std::size_t>(pictureWidth) * 4;
    Pixels bottomUp;
    for (int y = pictureHeight - 1; y >= 0; --y)
        bottomUp.insert(bottomUp.end(), rgba.begin() + static_cast<std::ptrdiff_t>(row * y),
                        rgba.begin() + static_cast<std::ptrdiff_t>(row * (y + 1)));
    return pictureVerdict(pictureWidth, pictureHeight, bottomUp.data());
}

// The verdict on the decoder's picture of `file`, once each of its samples is seen to lie
// within `largestError` levels of `rgba` (the rows top-down) and all of them within
// `meanError` on average.
std::string nearly(const std::string& name, const std::string& file, int pictureWidth, int pictureHeight,
                   const Pixels& rgba, int largestError, double meanError)
{
    stbi_set_flip_vertically_on_load(0);
    int decodedWidth = 0;
    int decodedHeight = 0;
    int channels = 0;
    stbi_uc* decoded =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()), static_cast<int>(file.size()),
                              &decodedWidth, &decodedHeight, &channels, 4);
    if (!decoded || decodedWidth != pictureWidth || decodedHeight != pictureHeight) fail(name + ": not decoded whole");
    int largest = 0;
    double sum = 0;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const int error = std::abs(decoded[i] - rgba[i]);
        largest = std::max(largest, error);
        sum += error;
    }
    const Pixels decodedPixels(decoded, decoded + rgba.size());
    stbi_image_free(decoded);
    if (largest > largestError || sum / static_cast<double>(rgba.size()) > meanError)
        fail(name + ": decoded " + std::to_string(largest) + " levels off, " +
             std::to_string(sum / static_cast<double>(rgba.size())) + " on average");
    return exactly(pictureWidth, pictureHeight, decodedPixels);
}

std::string refused(Refusal refusal) { return refusalVerdict(refusal); }

// ---- PNG: every bit depth and colour type, every filter, interlaced or not ----

// The samples a pixel has in each colour type: grey, RGB, a palette index, grey and alpha,
// RGBA.
int samplesPerPixel(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// Samples of `depth` bits packed as a PNG scanline holds them: the leftmost in the highest
// bits, 16-bit ones big-endian.
std::string packed(const std::vector<unsigned>& samples, int depth)
{
    std::string bytes((samples.size() * static_cast<std::size_t>(depth) + 7) / 8, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (depth == 16) {
            bytes[2 * i] = static_cast<char>(samples[i] >> 8);
            bytes[2 * i + 1] = static_cast<char>(samples[i]);
        } else {
            const std::size_t bit = i * static_cast<std::size_t>(depth);
            bytes[bit / 8] = static_cast<char>(static_cast<unsigned char>(bytes[bit / 8]) |
                                               samples[i] << (8 - depth - static_cast<int>(bit % 8)));
        }
    }
    return bytes;
}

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
    const auto at = [](const std::string& bytes, std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(bytes[i]));
    };
    std::string out(1, static_cast<char>(type));
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int left = i >= pixelBytes ? at(row, i - pixelBytes) : 0;
        const int up = prior.empty() ? 0 : at(prior, i);
        const int upLeft = i >= pixelBytes && !prior.empty() ? at(prior, i - pixelBytes) : 0;
        const std::array<int, 5> predictor = {0, left, up, (left + up) / 2, paeth(left, up, upLeft)};
        out += static_cast<char>(at(row, i) - predictor[static_cast<std::size_t>(type)]);
    }
    return out;
}

// A PNG of `samples` (the rows top-down, samplesPerPixel(colourType) to a pixel, each of
// `depth` bits), its scanlines filtered in turn by each of the five filters, in Adam7's
// seven passes if `interlaced`; `extraChunks` go before the pixel data.
std::string png(int depth, int colourType, const std::vector<unsigned>& samples, bool interlaced,
                const std::string& extraChunks = "")
{
    struct Pass {
        int x, y, dx, dy;
    };
    const std::vector<Pass> passes = interlaced
                                         ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                         : std::vector<Pass>{{0, 0, 1, 1}};
    const int channels = samplesPerPixel(colourType);
    const auto pixelBytes = static_cast<std::size_t>(std::max(1, channels * depth / 8));
    std::string rows;
    int line = 0;
    for (const Pass& pass : passes) {
        std::string prior;
        for (int y = pass.y; y < height && pass.x < width; y += pass.dy) {
            std::vector<unsigned> scanline;
            for (int x = pass.x; x < width; x += pass.dx)
                for (int c = 0; c < channels; ++c)
                    scanline.push_back(samples[sampleAt(x, y, width, channels) + static_cast<std::size_t>(c)]);
            const std::string row = packed(scanline, depth);
            rows += filtered(row, prior, line++ % 5, pixelBytes);
            prior = row;
        }
    }
    return handMadePng(width, height, depth, colourType, extraChunks, rows, interlaced);
}

// The palette pictures' colours, and the index of each pixel for a palette of `colours`.
std::array<unsigned char, 3> paletteColour(unsigned index)
{
    return {static_cast<unsigned char>(index * 53 + 20), static_cast<unsigned char>(255 - index * 37),
            static_cast<unsigned char>(index * 91 + 7)};
}
unsigned paletteIndex(int pixel, unsigned colours) { return static_cast<unsigned>(pixel) % colours; }

// Each kind of PNG, interlaced and not, and a paletted one with transparency.
void addPngs(std::vector<Seed>& seeds)
{
    const std::vector<std::pair<const char*, int>> types = {
        {"grey", 0}, {"rgb", 2}, {"palette", 3}, {"grey-alpha", 4}, {"rgba", 6}};
    for (const auto& [typeName, colourType] : types)
        for (const int depth : {1, 2, 4, 8, 16}) {
            if ((colourType != 0 && colourType != 3 && depth < 8) || (colourType == 3 && depth == 16)) continue;
            std::vector<unsigned> samples;
            if (colourType == 3) {
                Pixels rgba;
                const unsigned colours = depth == 8 ? width * height : 1u << depth;
                std::string palette;
                for (unsigned i = 0; i < colours; ++i)
                    for (const unsigned char value : paletteColour(i)) palette += static_cast<char>(value);
                for (int pixel = 0; pixel < width * height; ++pixel) {
                    samples.push_back(paletteIndex(pixel, colours));
                    const auto colour = paletteColour(samples.back());
                    rgba.insert(rgba.end(), {colour[0], colour[1], colour[2], 255});
                }
                for (const bool interlaced : {false, true})
                    seeds.push_back({std::string("png-palette-") + std::to_string(depth) +
                                         (interlaced ? "-interlaced" : ""),
                                     png(depth, colourType, samples, interlaced, pngChunk("PLTE", palette)),
                                     exactly(width, height, rgba)});
                continue;
            }
            // 16-bit samples carry a low byte that the 8 bits of the picture drop; fewer bits
            // than 8 are scaled to the full range.
            const int channels = samplesPerPixel(colourType);
            Pixels eightBit;
            for (const unsigned char value : patternPixels(width, height, channels)) {
                if (depth == 16) {
                    samples.push_back(static_cast<unsigned>(value << 8 | (value ^ 0x5a)));
                    eightBit.push_back(value);
                } else {
                    samples.push_back(static_cast<unsigned>(value >> (8 - depth)));
                    eightBit.push_back(static_cast<unsigned char>(samples.back() * 255 / ((1u << depth) - 1)));
                }
            }
            for (const bool interlaced : {false, true})
                seeds.push_back({std::string("png-") + typeName + "-" + std::to_string(depth) +
                                     (interlaced ? "-interlaced" : ""),
                                 png(depth, colourType, samples, interlaced),
                                 exactly(width, height, rgbaPixels(eightBit, channels))});
        }

    // Transparency for each palette entry.
    constexpr unsigned colours = 16;
    std::string palette;
    std::string alphas;
    std::vector<unsigned> indices;
    Pixels rgba;
    for (unsigned i = 0; i < colours; ++i) {
        for (const unsigned char value : paletteColour(i)) palette += static_cast<char>(value);
        alphas += static_cast<char>(255 - i * 15);
    }
    for (int pixel = 0; pixel < width * height; ++pixel) {
        indices.push_back(paletteIndex(pixel, colours));
        const auto colour = paletteColour(indices.back());
        rgba.insert(rgba.end(),
                    {colour[0], colour[1], colour[2], static_cast<unsigned char>(255 - indices.back() * 15)});
    }
    seeds.push_back({"png-palette-8-transparent",
                     png(8, 3, indices, false, pngChunk("PLTE", palette) + pngChunk("tRNS", alphas)),
                     exactly(width, height, rgba)});
}

// ---- JPEG: baseline or progressive, grey or colour ----
// Each 8 x 8 block is transformed exactly and quantised by 1, so that the decoder brings the
// picture back within a level or two, and coded with Huffman codes of one length a table:
// 4 bits for each DC size, 8 for each AC symbol. Colour is YCbCr without subsampling. The
// progressive file has the DC coefficients in two scans (all but their lowest bit, then that
// bit) and then each component's AC coefficients in two bands, 1 to 5 and 6 to 63.

// The natural index (row * 8 + column) of each coefficient in zigzag order.
std::array<int, 64> zigzagOrder()
{
    std::array<int, 64> order{};
    std::size_t k = 0;
    for (int sum = 0; sum < 15; ++sum)
        for (int i = 0; i <= sum; ++i) {
            const int row = sum % 2 == 0 ? sum - i : i; // even diagonals run up and to the right
            if (row < 8 && sum - row < 8) order[k++] = row * 8 + sum - row;
        }
    return order;
}

// The AC symbols (zero run in the high nibble, size in the low), end of band and 16 zeros
// first; each one's code is its place in the list.
std::vector<unsigned char> acSymbols()
{
    std::vector<unsigned char> symbols = {0x00, 0xf0};
    for (int run = 0; run < 16; ++run)
        for (int size = 1; size <= 10; ++size) symbols.push_back(static_cast<unsigned char>(run << 4 | size));
    return symbols;
}

// Entropy-coded bits, a 0 byte stuffed after each 0xff byte, the last byte filled with 1s.
class BitWriter {
public:
    void put(unsigned value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            pending = pending << 1 | (value >> i & 1);
            if (++count == 8) {
                bytes += static_cast<char>(pending);
                if (pending == 0xff) bytes += '\0';
                pending = 0;
                count = 0;
            }
        }
    }
    // A coefficient of `size` bits as JPEG codes it: a negative one as its value less 1.
    void putCoefficient(int value, int size)
    {
        if (size > 0) put(static_cast<unsigned>(value < 0 ? value + (1 << size) - 1 : value), size);
    }
    std::string finished()
    {
        while (count != 0) put(1, 1);
        return bytes;
    }

private:
    std::string bytes;
    unsigned pending = 0;
    int count = 0;
};

int sizeOf(int value)
{
    int size = 0;
    for (int magnitude = std::abs(value); magnitude != 0; magnitude >>= 1) ++size;
    return size;
}

std::string segment(unsigned char marker, const std::string& body)
{
    return std::string(1, '\xff') + static_cast<char>(marker) +
           bigEndian(static_cast<std::uint32_t>(body.size() + 2), 2) + body;
}

// One scan's header: its components (numbered from 0) each taking Huffman tables 0, its
// band and its bits.
std::string scanHeader(const std::vector<int>& components, int start, int end, int high, int low)
{
    std::string body(1, static_cast<char>(components.size()));
    for (const int component : components) body += {static_cast<char>(component + 1), 0};
    body += {static_cast<char>(start), static_cast<char>(end), static_cast<char>(high << 4 | low)};
    return segment(0xda, body);
}

// A JPEG of 3-channel `rgb` (the rows top-down), grey (its first channel) if `channels` is 1.
std::string jpeg(int pictureWidth, int pictureHeight, int channels, const Pixels& rgb, bool progressive)
{
    const std::array<int, 64> zigzag = zigzagOrder();
    const int blocksAcross = (pictureWidth + 7) / 8;
    const int blocks = blocksAcross * ((pictureHeight + 7) / 8);
    // Each component's blocks in turn, each its coefficients in zigzag order.
    std::vector<std::vector<std::array<int, 64>>> coefficients(static_cast<std::size_t>(channels));
    const double pi = std::acos(-1.0);
    for (int c = 0; c < channels; ++c)
        for (int block = 0; block < blocks; ++block) {
            std::array<double, 64> samples{};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Past the picture's edge, its last column or row again.
                    const int column = std::min(block % blocksAcross * 8 + x, pictureWidth - 1);
                    const int row = std::min(block / blocksAcross * 8 + y, pictureHeight - 1);
                    const unsigned char* pixel = &rgb[sampleAt(column, row, pictureWidth, 3)];
                    const double r = pixel[0];
                    const double g = pixel[1];
                    const double b = pixel[2];
                    const std::array<double, 3> ycbcr = {0.299 * r + 0.587 * g + 0.114 * b,
                                                         128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                                                         128 + 0.5 * r - 0.418688 * g - 0.081312 * b};
                    samples[sampleAt(x, y, 8, 1)] = (channels == 1 ? r : ycbcr[static_cast<std::size_t>(c)]) - 128;
                }
            std::array<int, 64> transformed{};
            for (std::size_t k = 0; k < 64; ++k) {
                const int v = zigzag[k] / 8;
                const int u = zigzag[k] % 8;
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        sum += samples[sampleAt(x, y, 8, 1)] * std::cos((2 * x + 1) * u * pi / 16) *
                               std::cos((2 * y + 1) * v * pi / 16);
                transformed[k] = static_cast<int>(std::lround(sum / 4 * (u == 0 ? std::sqrt(0.5) : 1) *
                                                              (v == 0 ? std::sqrt(0.5) : 1)));
            }
            coefficients[static_cast<std::size_t>(c)].push_back(transformed);
        }

    const std::vector<unsigned char> symbols = acSymbols();
    std::array<unsigned, 256> acCode{};
    for (std::size_t i = 0; i < symbols.size(); ++i) acCode[symbols[i]] = static_cast<unsigned>(i);
    const auto putBand = [&](BitWriter& bits, const std::array<int, 64>& block, int start, int end) {
        int run = 0;
        for (int k = start; k <= end; ++k) {
            const int value = block[static_cast<std::size_t>(k)];
            if (value == 0) {
                ++run;
                continue;
            }
            for (; run >= 16; run -= 16) bits.put(acCode[0xf0], 8);
            bits.put(acCode[static_cast<std::size_t>(run << 4 | sizeOf(value))], 8);
            bits.putCoefficient(value, sizeOf(value));
            run = 0;
        }
        if (run > 0) bits.put(acCode[0x00], 8); // end of band
    };
    // The DC coefficients of every component, block by block, shifted right by `low` bits.
    const auto dcScan = [&](bool withAc, int low) {
        BitWriter bits;
        std::vector<int> predicted(static_cast<std::size_t>(channels), 0);
        for (int block = 0; block < blocks; ++block)
            for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c) {
                const std::array<int, 64>& coefficient = coefficients[c][static_cast<std::size_t>(block)];
                const int dc = static_cast<int>(std::floor(coefficient[0] / static_cast<double>(1 << low)));
                bits.put(static_cast<unsigned>(sizeOf(dc - predicted[c])), 4);
                bits.putCoefficient(dc - predicted[c], sizeOf(dc - predicted[c]));
                predicted[c] = dc;
                if (withAc) putBand(bits, coefficient, 1, 63);
            }
        return bits.finished();
    };

    std::vector<int> all;
    std::string frame(1, '\x08');
    frame += bigEndian(static_cast<std::uint32_t>(pictureHeight), 2) +
             bigEndian(static_cast<std::uint32_t>(pictureWidth), 2) + static_cast<char>(channels);
    for (int c = 0; c < channels; ++c) {
        all.push_back(c);
        frame += {static_cast<char>(c + 1), 0x11, 0};
    }
    std::string tables = std::string(1, '\x00') + std::string(3, '\0') + '\x0c' + std::string(12, '\0');
    for (char symbol = 0; symbol < 12; ++symbol) tables += symbol;
    tables += std::string(1, '\x10') + std::string(7, '\0') + static_cast<char>(symbols.size()) + std::string(8, '\0');
    tables.append(symbols.begin(), symbols.end());
    std::string file = std::string("\xff\xd8", 2) + segment(0xdb, std::string(1, '\0') + std::string(64, '\x01')) +
                       segment(progressive ? 0xc2 : 0xc0, frame) + segment(0xc4, tables);
    if (!progressive) {
        file += scanHeader(all, 0, 63, 0, 0) + dcScan(true, 0);
    } else {
        file += scanHeader(all, 0, 0, 0, 1) + dcScan(false, 1);
        BitWriter lowestBits;
        for (int block = 0; block < blocks; ++block)
            for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c)
                lowestBits.put(static_cast<unsigned>(coefficients[c][static_cast<std::size_t>(block)][0]) & 1, 1);
        file += scanHeader(all, 0, 0, 1, 0) + lowestBits.finished();
        for (int c = 0; c < channels; ++c)
            for (const auto& [start, end] : {std::pair{1, 5}, std::pair{6, 63}}) {
                BitWriter bits;
                for (const std::array<int, 64>& block : coefficients[static_cast<std::size_t>(c)])
                    putBand(bits, block, start, end);
                file += scanHeader({c}, start, end, 0, 0) + bits.finished();
            }
    }
    return file + "\xff\xd9";
}

// The JPEG with the Huffman tables byte of component `component` in its scan `scan` (both
// counted from 0) set to `tables` (DC table in the high nibble, AC in the low).
std::string withScanTables(std::string file, int scan, int component, unsigned char tables)
{
    std::size_t at = file.find("\xff\xda");
    for (int i = 0; i < scan; ++i) at = file.find("\xff\xda", at + 2);
    file[at + 6 + 2 * static_cast<std::size_t>(component)] = static_cast<char>(tables);
    return file;
}

// The JPEG with one more DHT segment before its first scan, for a fourth DC table that no
// scan takes, with `codes` codes (at most 510): up to 255 of 16 bits, the rest of 15.
std::string withUnusedHuffmanTable(std::string file, std::size_t codes)
{
    const std::size_t longest = std::min<std::size_t>(codes, 255);
    std::string table =
        '\x03' + std::string(14, '\0') + static_cast<char>(codes - longest) + static_cast<char>(longest);
    table += std::string(codes, '\x01');
    file.insert(file.find("\xff\xda"), "\xff\xc4" + bigEndian(static_cast<std::uint32_t>(2 + table.size()), 2) + table);
    return file;
}

void addJpegs(std::vector<Seed>& seeds)
{
    constexpr int jpegWidth = 13;
    constexpr int jpegHeight = 10;
    const Pixels rgb = patternPixels(jpegWidth, jpegHeight, 3);
    Pixels grey;
    for (std::size_t i = 0; i < rgb.size(); i += 3) grey.push_back(rgb[i]);
    for (const bool progressive : {false, true})
        for (const int channels : {1, 3}) {
            const std::string name = std::string("jpeg-") + (progressive ? "progressive-" : "baseline-") +
                                     (channels == 1 ? "grey" : "colour");
            const std::string file = jpeg(jpegWidth, jpegHeight, channels, rgb, progressive);
            seeds.push_back({name, file,
                             nearly(name, file, jpegWidth, jpegHeight, rgbaPixels(channels == 1 ? grey : rgb, channels),
                                    4, 1)});
        }
    const std::string progressiveColour = seeds.back().verdict;

    // stb_image_write's, with its colours at half resolution.
    const Pixels pattern = patternPixels(width, height, 3);
    const std::string subsampled = encoded(Format::jpeg, width, height, 3, pattern);
    seeds.push_back({"jpeg-baseline-colour-subsampled", subsampled,
                     nearly("jpeg-baseline-colour-subsampled", subsampled, width, height, rgbaPixels(pattern, 3), 160,
                            16)});
    const std::string picture = seeds.back().verdict;

    // Huffman tables at the guard's edges: a table of 256 codes, the most one holds, and one
    // of 257 (both unused); a scan taking tables that no segment defines.
    seeds.push_back({"jpeg-huffman-table-of-256-codes", withUnusedHuffmanTable(subsampled, 256), picture});
    seeds.push_back({"jpeg-huffman-table-too-long", withUnusedHuffmanTable(subsampled, 257),
                     refused(Refusal::jpegHuffmanTables)});
    seeds.push_back({"jpeg-undefined-table", withScanTables(subsampled, 0, 0, 0x22),
                     refused(Refusal::jpegHuffmanTables)});
    // A progressive scan takes only some of the tables it names: a first DC scan its DC
    // table, a DC refinement none, an AC scan its AC table. Tables 3 are never defined.
    const std::string progressive = jpeg(jpegWidth, jpegHeight, 3, rgb, true);
    std::string unused = progressive;
    for (int component = 0; component < 3; ++component) {
        unused = withScanTables(unused, 0, component, 0x03);
        unused = withScanTables(unused, 1, component, 0x33);
    }
    for (int scan = 2; scan < 8; ++scan) unused = withScanTables(unused, scan, 0, 0x30);
    seeds.push_back({"jpeg-progressive-unused-tables-undefined", unused, progressiveColour});
    seeds.push_back({"jpeg-progressive-undefined-dc-table", withScanTables(progressive, 0, 1, 0x30),
                     refused(Refusal::jpegHuffmanTables)});
    seeds.push_back({"jpeg-progressive-undefined-ac-table", withScanTables(progressive, 5, 0, 0x03),
                     refused(Refusal::jpegHuffmanTables)});
}

// ---- Radiance: flat or run-length coded scanlines ----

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

// A Radiance file of 8-bit `rgb` (the rows top-down) whose first `codedRows` scanlines are
// run-length coded and the rest flat, 4 bytes a pixel.
std::string radianceFile(int pictureWidth, int pictureHeight, const Pixels& rgb, int codedRows)
{
    std::string file = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(pictureHeight) + " +X " +
                       std::to_string(pictureWidth) + "\n";
    for (int row = 0; row < pictureHeight; ++row) {
        std::vector<std::array<unsigned char, 4>> pixels;
        pixels.reserve(static_cast<std::size_t>(pictureWidth));
        for (int column = 0; column < pictureWidth; ++column)
            pixels.push_back(rgbe(&rgb[sampleAt(column, row, pictureWidth, 3)]));
        if (row < codedRows) {
            file += {2, 2, static_cast<char>(pictureWidth >> 8), static_cast<char>(pictureWidth & 255)};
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

void addRadiance(std::vector<Seed>& seeds)
{
    const auto add = [&seeds](const std::string& name, int pictureWidth, const Pixels& rgb, int codedRows) {
        std::string file = radianceFile(pictureWidth, height, rgb, codedRows);
        seeds.push_back({name, file, nearly(name, file, pictureWidth, height, rgbaPixels(rgb, 3), 3, 1)});
        return file;
    };
    for (const int pictureWidth : {4, 8, 12}) {
        const std::string flat =
            add("hdr-flat-" + std::to_string(pictureWidth), pictureWidth, patternPixels(pictureWidth, height, 3), 0);
        if (pictureWidth == 4)
            seeds.push_back({"hdr-flat-4-cut-short", flat.substr(0, flat.size() - 1),
                             refused(Refusal::radianceIncomplete)});
        if (pictureWidth >= 8)
            add("hdr-rle-" + std::to_string(pictureWidth), pictureWidth, patternPixels(pictureWidth, height, 3),
                height);
    }
    // Every value different from the one before: no runs, each scanline longer coded than
    // flat. Bright, so that a shared exponent leaves each colour its precision.
    Pixels noise;
    for (int i = 0; i < 8 * height * 3; ++i) noise.push_back(static_cast<unsigned char>(128 + i * 67 % 128));
    const std::string dumps = add("hdr-rle-8-dumps", 8, noise, height);
    seeds.push_back({"hdr-rle-8-dumps-cut-short", dumps.substr(0, dumps.size() - 3),
                     refused(Refusal::radianceIncomplete)});
    // A run-length coded scanline, then flat data, which the decoder reads as the whole
    // picture from its first pixel.
    const Pixels pattern = patternPixels(12, height, 3);
    const auto dataStart = [](const std::string& file) { return file.find('\n', file.find("+X")) + 1; };
    const std::string first = radianceFile(12, 1, pattern, 1);
    const std::string flat = radianceFile(12, height, pattern, 0);
    const std::string mixed =
        flat.substr(0, dataStart(flat)) + first.substr(dataStart(first)) + flat.substr(dataStart(flat));
    seeds.push_back({"hdr-rle-then-flat", mixed,
                     nearly("hdr-rle-then-flat", mixed, 12, height, rgbaPixels(pattern, 3), 3, 1)});
    seeds.push_back({"hdr-rle-then-flat-cut-short", mixed.substr(0, mixed.size() - 1),
                     refused(Refusal::radianceIncomplete)});
    // Made by stb_image_write; Debian 12's decoder looped forever on it.
    const std::string written = radiance(8, 6, patternPixels(8, 6, 3));
    seeds.push_back({"hdr-rle-cut-short", written.substr(0, written.size() - 3), refused(Refusal::radianceIncomplete)});
}

// ---- PGM and PPM ----

void addNetpbm(std::vector<Seed>& seeds)
{
    for (const int channels : {1, 3}) {
        const std::string kind = channels == 1 ? "pgm" : "ppm";
        const Pixels pixels = patternPixels(width, height, channels);
        const std::string verdict = exactly(width, height, rgbaPixels(pixels, channels));
        std::string eight = scaledNetpbm(width, height, channels, pixels, 255);
        if (channels == 1) eight.insert(2, "\n# a comment"); // where white space may go
        seeds.push_back({kind, eight, verdict});
        seeds.push_back({kind + "-cut-short", eight.substr(0, eight.size() - 1), refused(Refusal::netpbm)});
        const std::string sixteen = sixteenBitNetpbm(width, height, channels, pixels);
        seeds.push_back({kind + "-16-bit", sixteen, verdict});
        seeds.push_back({kind + "-16-bit-cut-short", sixteen.substr(0, sixteen.size() - 1), refused(Refusal::netpbm)});
        // Largest sample values that are not the full 8 or 16 bits: each sample the nearest
        // to its pixel's share of full brightness, which the picture shows.
        for (const unsigned largest :
             channels == 1 ? std::vector<unsigned>{100, 1023} : std::vector<unsigned>{256, 1023}) {
            Pixels shown;
            for (const unsigned char value : pixels)
                shown.push_back(
                    static_cast<unsigned char>(std::lround(std::lround(value * largest / 255.0) * 255.0 / largest)));
            seeds.push_back({kind + "-largest-value-" + std::to_string(largest),
                             scaledNetpbm(width, height, channels, pixels, largest),
                             exactly(width, height, rgbaPixels(shown, channels))});
        }
    }
    // Numbers beyond what the decoder takes: a width of 14 digits; one that wraps to 10 in
    // 64 bits and in 32; a largest sample value over 65535.
    const std::string samples(std::size_t{width} * height * 2, '\x40');
    seeds.push_back({"pgm-width-too-long", "P5\n99999999999999 6\n255\n" + std::string(48, '\x40'),
                     refused(Refusal::netpbm)});
    seeds.push_back({"pgm-width-wraps", "P5\n18446744073709551626 9\n255\n" + samples, refused(Refusal::netpbm)});
    seeds.push_back({"pgm-largest-value-too-large", "P5\n10 9\n65536\n" + samples, refused(Refusal::netpbm)});
}

// ---- BMP ----

void addBmps(std::vector<Seed>& seeds)
{
    // The pattern, of 8 colours; at 1 bit, two of them; at 8 bits, one for each pixel.
    const Pixels pattern = rgbaPixels(patternPixels(width, height, 4), 4);
    Pixels opaque = pattern;
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    Pixels twoColours;
    Pixels manyColours;
    for (int pixel = 0; pixel < width * height; ++pixel) {
        const auto colour = paletteColour(static_cast<unsigned>(pixel % 3 == 0));
        twoColours.insert(twoColours.end(), {colour[0], colour[1], colour[2], 255});
        const auto other = paletteColour(static_cast<unsigned>(pixel));
        manyColours.insert(manyColours.end(), {other[0], other[1], other[2], 255});
    }
    // 5 bits a colour, widened again as the decoder widens them.
    Pixels fiveBit = opaque;
    for (std::size_t i = 0; i < fiveBit.size(); ++i)
        if (i % 4 != 3) fiveBit[i] = static_cast<unsigned char>((fiveBit[i] >> 3) << 3 | fiveBit[i] >> 5);
    const std::vector<std::pair<int, const Pixels&>> kinds = {{1, twoColours}, {4, opaque},  {8, manyColours},
                                                              {16, opaque},    {24, opaque}, {32, pattern}};
    for (const auto& [bits, pixels] : kinds)
        for (const bool topDown : {false, true})
            seeds.push_back({"bmp-" + std::to_string(bits) + (topDown ? "-top-down" : ""),
                             bmp(width, height, bits, topDown, pixels),
                             exactly(width, height, bits == 16 ? fiveBit : pixels)});
    // stb_image_write's, with a BITMAPV4HEADER and bit masks.
    seeds.push_back({"bmp-32-bit-masks", encoded(Format::bmp, width, height, 4, patternPixels(width, height, 4)),
                     exactly(width, height, pattern)});

    // At the fuzz target's pixel limit (512 x 512), and a row over it, which claims its rows
    // in the header only: the decoder would make them of nothing.
    Pixels large;
    for (int pixel = 0; pixel < 512 * 512; ++pixel) {
        const auto colour = paletteColour(static_cast<unsigned>(pixel / 512 % 7 == pixel % 512 % 5));
        large.insert(large.end(), {colour[0], colour[1], colour[2], 255});
    }
    seeds.push_back({"bmp-at-the-pixel-limit", bmp(512, 512, 1, false, large), exactly(512, 512, large)});
    seeds.push_back({"bmp-over-the-pixel-limit",
                     bmp(512, 513, 1, false, std::vector<unsigned char>(std::size_t{512} * 513 * 4)).substr(0, 62),
                     refused(Refusal::tooManyPixels)});
    // A top-down height of -2^31, whose magnitude no int holds: over any limit.
    std::string tooHigh = bmp(width, height, 24, true, opaque);
    tooHigh.replace(22, 4, std::string("\0\0\0\x80", 4));
    seeds.push_back({"bmp-top-down-height-too-large", tooHigh, refused(Refusal::tooManyPixels)});
    // And a negative width with it: no pixels, on which the fuzz target asks the decoder.
    tooHigh.replace(18, 4, std::string("\xf6\xff\xff\xff", 4));
    seeds.push_back({"bmp-no-width-height-too-large", tooHigh, refused(Refusal::noPixels)});
}

// ---- GIF, PSD, PIC, TGA ----

// Four colours, each pixel coded on its own: a clear code before every two pixels keeps the
// LZW codes 3 bits wide.
std::string gif(int gifWidth)
{
    std::string file = "GIF89a";
    file += {static_cast<char>(gifWidth), 0, static_cast<char>(height), 0, static_cast<char>(0x81), 0, 0};
    file += std::string("\xdc\x32\x32"
                        "\x32\xbe\x46"
                        "\x32\x5a\xdc"
                        "\xeb\xc8\x28",
                        12);
    file += {0x2c, 0, 0, 0, 0, static_cast<char>(gifWidth), 0, static_cast<char>(height), 0, 0, 2};
    std::vector<int> codes;
    for (int i = 0; i < gifWidth * height; ++i) {
        if (i % 2 == 0) codes.push_back(4); // clear
        codes.push_back((i % gifWidth / 2 + i / gifWidth / 2) % 4);
    }
    codes.push_back(5); // end
    std::string packedCodes;
    unsigned bits = 0;
    int count = 0;
    for (const int code : codes) {
        bits |= static_cast<unsigned>(code) << count;
        count += 3;
        while (count >= 8) {
            packedCodes += static_cast<char>(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) packedCodes += static_cast<char>(bits & 0xff);
    for (std::size_t at = 0; at < packedCodes.size(); at += 255) { // sub-blocks of at most 255 bytes
        const std::string block = packedCodes.substr(at, 255);
        file += static_cast<char>(block.size()) + block;
    }
    file += {0, 0x3b};
    return file;
}

Pixels gifPixels()
{
    const std::array<std::array<unsigned char, 3>, 4> colours = {
        {{220, 50, 50}, {50, 190, 70}, {50, 90, 220}, {235, 200, 40}}};
    Pixels rgba;
    for (int i = 0; i < width * height; ++i) {
        const auto& colour = colours[static_cast<std::size_t>((i % width / 2 + i / width / 2) % 4)];
        rgba.insert(rgba.end(), {colour[0], colour[1], colour[2], 255});
    }
    return rgba;
}

// RGB, 8 bits, no compression: the header, three empty sections, then one plane a channel.
std::string psd()
{
    std::string file = "8BPS" + bigEndian(1, 2) + std::string(6, '\0') + bigEndian(3, 2) + bigEndian(height, 4) +
                       bigEndian(width, 4) + bigEndian(8, 2) + bigEndian(3, 2) + std::string(12, '\0') +
                       bigEndian(0, 2);
    const Pixels pixels = patternPixels(width, height, 3);
    for (std::size_t channel = 0; channel < 3; ++channel)
        for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
            file += static_cast<char>(pixels[i * 3 + channel]);
    return file;
}

// Softimage PIC: the signature, 84 bytes of comment, "PICT", the size, then one packet of
// uncompressed RGB.
std::string pic()
{
    std::string file = "\x53\x80\xf6\x34" + std::string(84, ' ') + "PICT" + bigEndian(width, 2) + bigEndian(height, 2) +
                       std::string(8, '\0');
    file += {0, 8, 0, static_cast<char>(0xe0)};
    for (const unsigned char value : patternPixels(width, height, 3)) file += static_cast<char>(value);
    return file;
}

std::string tga(int channels, bool runLength)
{
    stbi_write_tga_with_rle = runLength ? 1 : 0;
    std::string file;
    stbi_write_tga_to_func(append, &file, width, height, channels, patternPixels(width, height, channels).data());
    return file;
}

void addOthers(std::vector<Seed>& seeds)
{
    const Pixels rgb = rgbaPixels(patternPixels(width, height, 3), 3);
    seeds.push_back({"gif", gif(width), exactly(width, height, gifPixels())});
    seeds.push_back({"gif-no-width", gif(0), refused(Refusal::noPixels)});
    seeds.push_back({"psd", psd(), exactly(width, height, rgb)});
    seeds.push_back({"pic", pic(), exactly(width, height, rgb)});
    // Asked for fewer channels than 4, the decoder dereferences a null pointer on this one.
    std::string badPacket = pic();
    badPacket[105] = 7; // 7 bits a sample
    seeds.push_back({"pic-bad-packet", badPacket, refused(Refusal::noPicture)});
    // 20000 x 20000 pixels, more than stbi_info takes of a PIC; stbi_load would take 1.6 GB
    // and fill it before it found the file wanting.
    std::string huge = pic();
    huge.replace(92, 4, bigEndian(20000, 2) + bigEndian(20000, 2));
    seeds.push_back({"pic-too-large", huge, refused(Refusal::noPicture)});
    seeds.push_back({"tga-grey", tga(1, false),
                     exactly(width, height, rgbaPixels(patternPixels(width, height, 1), 1))});
    seeds.push_back({"tga-rgb", tga(3, false), exactly(width, height, rgb)});
    seeds.push_back({"tga-rgba-rle", tga(4, true),
                     exactly(width, height, rgbaPixels(patternPixels(width, height, 4), 4))});
    seeds.push_back({"not-a-picture", "a text file, not a picture\n", refused(Refusal::noPicture)});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("usage: make_fuzz_seeds CORPUS_DIRECTORY VERDICTS_FILE\n");
        return 2;
    }
    std::vector<Seed> pictures;
    addPngs(pictures);
    addJpegs(pictures);
    addRadiance(pictures);
    addNetpbm(pictures);
    addBmps(pictures);
    addOthers(pictures);

    // The first byte picks the kind of file: 0 a regular file holding the rest. Every other
    // kind reads as no bytes at all.
    std::vector<Seed> seeds;
    seeds.reserve(pictures.size() + 6);
    for (const Seed& picture : pictures)
        seeds.push_back({picture.name, std::string(1, '\0') + picture.file, picture.verdict});
    const char* kinds[] = {"fifo", "device-link", "directory", "missing", "oversized", "proc-link"};
    for (int kind = 1; kind <= 6; ++kind)
        seeds.push_back({kinds[kind - 1], std::string(1, static_cast<char>(kind)) + "#version 460 core\n",
                         refused(Refusal::noPicture)});
    std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.name < b.name; });
    std::ofstream verdicts(argv[2]);
    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        if (!(std::ofstream(path, std::ios::binary) << seed.file)) fail("could not write " + path);
        verdicts << seed.name << " " << seed.verdict << "\n";
    }
    if (!(verdicts << std::flush)) fail(std::string("could not write ") + argv[2]);
    return 0;
}
