// The JPEG's coefficients, worked out block by block, then its segments and scans.
#include "jpeg.h"

#include "byte_order.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

namespace pictureFiles {

namespace {

// A block's 64 coefficients in zigzag order.
using Block = std::array<int, 64>;
// Each component's blocks, along the rows of blocks.
using Coefficients = std::vector<std::vector<Block>>;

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

// The samples of component `component` (Y, Cb, Cr; or grey) in the block at `blockColumn`,
// `blockRow`, less 128; past the picture's edge, its last column or row again.
std::array<double, 64> blockSamples(const Pixels& rgb, int width, int height, int channels, int component,
                                    int blockColumn, int blockRow)
{
    std::array<double, 64> samples{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int column = std::min(blockColumn * 8 + x, width - 1);
            const int row = std::min(blockRow * 8 + y, height - 1);
            const unsigned char* pixel = &rgb[sampleAt(column, row, width, 3)];
            const double r = pixel[0];
            const double g = pixel[1];
            const double b = pixel[2];
            const std::array<double, 3> ycbcr = {0.299 * r + 0.587 * g + 0.114 * b,
                                                 128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                                                 128 + 0.5 * r - 0.418688 * g - 0.081312 * b};
            samples[sampleAt(x, y, 8, 1)] = (channels == 1 ? r : ycbcr[static_cast<std::size_t>(component)]) - 128;
        }
    return samples;
}

// The block's discrete cosine transform, rounded (quantised by 1).
Block transformed(const std::array<double, 64>& samples)
{
    static const std::array<int, 64> zigzag = zigzagOrder();
    const double pi = std::acos(-1.0);
    Block block{};
    for (std::size_t k = 0; k < 64; ++k) {
        const int v = zigzag[k] / 8;
        const int u = zigzag[k] % 8;
        double sum = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                sum += samples[sampleAt(x, y, 8, 1)] * std::cos((2 * x + 1) * u * pi / 16) *
                       std::cos((2 * y + 1) * v * pi / 16);
        block[k] =
            static_cast<int>(std::lround(sum / 4 * (u == 0 ? std::sqrt(0.5) : 1) * (v == 0 ? std::sqrt(0.5) : 1)));
    }
    return block;
}

Coefficients coefficientsOf(const Pixels& rgb, int width, int height, int channels)
{
    const int blocksAcross = (width + 7) / 8;
    const int blocks = blocksAcross * ((height + 7) / 8);
    Coefficients coefficients(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c)
        for (int block = 0; block < blocks; ++block)
            coefficients[static_cast<std::size_t>(c)].push_back(
                transformed(blockSamples(rgb, width, height, channels, c, block % blocksAcross, block / blocksAcross)));
    return coefficients;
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

// The bits of a coefficient's magnitude.
int sizeOf(int value)
{
    int size = 0;
    for (int magnitude = std::abs(value); magnitude != 0; magnitude >>= 1) ++size;
    return size;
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
    // The AC coefficients `start` to `end` of `block`: each with the zeros before it as one
    // symbol, 16 zeros at a time as another, and an end of band after the last that is not 0.
    void putBand(const Block& block, int start, int end)
    {
        static const std::array<unsigned, 256> acCode = [] {
            const std::vector<unsigned char> symbols = acSymbols();
            std::array<unsigned, 256> codes{};
            for (std::size_t i = 0; i < symbols.size(); ++i) codes[symbols[i]] = static_cast<unsigned>(i);
            return codes;
        }();
        int run = 0;
        for (int k = start; k <= end; ++k) {
            const int value = block[static_cast<std::size_t>(k)];
            if (value == 0) {
                ++run;
                continue;
            }
            for (; run >= 16; run -= 16) put(acCode[0xf0], 8);
            put(acCode[static_cast<std::size_t>(run << 4 | sizeOf(value))], 8);
            putCoefficient(value, sizeOf(value));
            run = 0;
        }
        if (run > 0) put(acCode[0x00], 8); // end of band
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

std::string segment(unsigned char marker, const std::string& body)
{
    return std::string(1, '\xff') + static_cast<char>(marker) +
           bigEndian(static_cast<std::uint32_t>(body.size() + 2), 2) + body;
}

// The frame's header: 8 bits a sample, the size, and each component (numbered from 1)
// sampled 1 x 1 and quantised by table 0.
std::string frameHeader(int width, int height, int channels)
{
    std::string frame(1, '\x08');
    frame += bigEndian(static_cast<std::uint32_t>(height), 2) + bigEndian(static_cast<std::uint32_t>(width), 2) +
             static_cast<char>(channels);
    for (int c = 0; c < channels; ++c) frame += {static_cast<char>(c + 1), 0x11, 0};
    return frame;
}

// The two Huffman tables: DC table 0 of 12 codes of 4 bits, the sizes 0 to 11, and AC table 0
// of a code of 8 bits for each AC symbol.
std::string huffmanTables()
{
    const std::vector<unsigned char> symbols = acSymbols();
    std::string tables = std::string(1, '\x00') + std::string(3, '\0') + '\x0c' + std::string(12, '\0');
    for (char symbol = 0; symbol < 12; ++symbol) tables += symbol;
    tables += std::string(1, '\x10') + std::string(7, '\0') + static_cast<char>(symbols.size()) + std::string(8, '\0');
    tables.append(symbols.begin(), symbols.end());
    return tables;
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

// The DC coefficients of every component, block by block, shifted right by `low` bits, each
// coded as its difference from the component's one before; with each block's AC
// coefficients after it if `withAc`.
std::string dcScanData(const Coefficients& coefficients, bool withAc, int low)
{
    BitWriter bits;
    std::vector<int> predicted(coefficients.size(), 0);
    for (std::size_t block = 0; block < coefficients[0].size(); ++block)
        for (std::size_t c = 0; c < coefficients.size(); ++c) {
            const Block& coefficient = coefficients[c][block];
            const int dc = static_cast<int>(std::floor(coefficient[0] / static_cast<double>(1 << low)));
            bits.put(static_cast<unsigned>(sizeOf(dc - predicted[c])), 4);
            bits.putCoefficient(dc - predicted[c], sizeOf(dc - predicted[c]));
            predicted[c] = dc;
            if (withAc) bits.putBand(coefficient, 1, 63);
        }
    return bits.finished();
}

// The lowest bit of every component's DC coefficients, block by block.
std::string dcRefinementData(const Coefficients& coefficients)
{
    BitWriter bits;
    for (std::size_t block = 0; block < coefficients[0].size(); ++block)
        for (const std::vector<Block>& component : coefficients)
            bits.put(static_cast<unsigned>(component[block][0]) & 1, 1);
    return bits.finished();
}

// The AC coefficients `start` to `end` of each of a component's blocks.
std::string acScanData(const std::vector<Block>& blocks, int start, int end)
{
    BitWriter bits;
    for (const Block& block : blocks) bits.putBand(block, start, end);
    return bits.finished();
}

} // namespace

std::string jpeg(int width, int height, int channels, const Pixels& rgb, bool progressive)
{
    const Coefficients coefficients = coefficientsOf(rgb, width, height, channels);
    std::vector<int> all(static_cast<std::size_t>(channels)); // every component, numbered from 0
    std::iota(all.begin(), all.end(), 0);
    std::string file = std::string("\xff\xd8", 2) + segment(0xdb, std::string(1, '\0') + std::string(64, '\x01')) +
                       segment(progressive ? 0xc2 : 0xc0, frameHeader(width, height, channels)) +
                       segment(0xc4, huffmanTables());
    if (!progressive) return file + scanHeader(all, 0, 63, 0, 0) + dcScanData(coefficients, true, 0) + "\xff\xd9";
    file += scanHeader(all, 0, 0, 0, 1) + dcScanData(coefficients, false, 1);
    file += scanHeader(all, 0, 0, 1, 0) + dcRefinementData(coefficients);
    for (int c = 0; c < channels; ++c)
        for (const auto& [start, end] : {std::pair{1, 5}, std::pair{6, 63}})
            file +=
                scanHeader({c}, start, end, 0, 0) + acScanData(coefficients[static_cast<std::size_t>(c)], start, end);
    return file + "\xff\xd9";
}

std::string withScanTables(std::string file, int scan, int component, unsigned char tables)
{
    std::size_t at = file.find("\xff\xda");
    for (int i = 0; i < scan; ++i) at = file.find("\xff\xda", at + 2);
    file[at + 6 + 2 * static_cast<std::size_t>(component)] = static_cast<char>(tables);
    return file;
}

std::string withUnusedHuffmanTable(std::string file, std::size_t codes)
{
    const std::size_t longest = std::min<std::size_t>(codes, 255);
    std::string table =
        '\x03' + std::string(14, '\0') + static_cast<char>(codes - longest) + static_cast<char>(longest);
    table += std::string(codes, '\x01');
    file.insert(file.find("\xff\xda"), segment(0xc4, table));
    return file;
}

} // namespace pictureFiles
