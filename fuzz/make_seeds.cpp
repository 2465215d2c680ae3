// Writes the fuzz target's seed corpus and each seed's verdict: a small picture of each kind
// that stb_image decodes (made by picture_files/), damaged ones that reach the decoders'
// faults and files at each guard's edges, each as a regular file; and one input of each
// other kind of file.
//   make_fuzz_seeds CORPUS_DIRECTORY VERDICTS_FILE
// A picture's verdict comes from the pixels it was made of, where its format keeps them.
// For a JPEG or Radiance file, whose decoding rounds, it is the decoder's picture, once that
// is seen to lie within a few levels of those pixels; a file that the decoder reads its own
// way has the decoder's picture as its verdict (expected_verdicts.h).
#include "expected_verdicts.h"
#include "picture_files.h"
#include "verdicts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace pictureFiles;

namespace {

// Most pictures: no row a multiple of 4 bytes, with both shades of the pattern, and every
// pass of an interlaced PNG holding pixels.
constexpr int seedWidth = 10;
constexpr int seedHeight = 9;

struct Seed {
    std::string name;
    std::string file;
    std::string verdict;
};

// ---- PNG: every bit depth and colour type, every filter, interlaced or not ----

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
                const unsigned colours = depth == 8 ? seedWidth * seedHeight : 1u << depth;
                std::string palette;
                for (unsigned i = 0; i < colours; ++i)
                    for (const unsigned char value : paletteColour(i)) palette += static_cast<char>(value);
                for (int pixel = 0; pixel < seedWidth * seedHeight; ++pixel) {
                    samples.push_back(paletteIndex(pixel, colours));
                    const auto colour = paletteColour(samples.back());
                    rgba.insert(rgba.end(), {colour[0], colour[1], colour[2], 255});
                }
                for (const bool interlaced : {false, true})
                    seeds.push_back({std::string("png-palette-") + std::to_string(depth) +
                                         (interlaced ? "-interlaced" : ""),
                                     filteredPng(seedWidth, seedHeight, depth, colourType, samples, interlaced,
                                                 pngChunk("PLTE", palette)),
                                     exactly(seedWidth, seedHeight, rgba)});
                continue;
            }
            // 16-bit samples carry a low byte that the 8 bits of the picture drop; fewer bits
            // than 8 are scaled to the full range.
            const int channels = pngSamplesPerPixel(colourType);
            Pixels eightBit;
            for (const unsigned char value : patternPixels(seedWidth, seedHeight, channels)) {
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
                                 filteredPng(seedWidth, seedHeight, depth, colourType, samples, interlaced),
                                 exactly(seedWidth, seedHeight, rgbaPixels(eightBit, channels))});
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
    for (int pixel = 0; pixel < seedWidth * seedHeight; ++pixel) {
        indices.push_back(paletteIndex(pixel, colours));
        const auto colour = paletteColour(indices.back());
        rgba.insert(rgba.end(),
                    {colour[0], colour[1], colour[2], static_cast<unsigned char>(255 - indices.back() * 15)});
    }
    seeds.push_back({"png-palette-8-transparent",
                     filteredPng(seedWidth, seedHeight, 8, 3, indices, false,
                                 pngChunk("PLTE", palette) + pngChunk("tRNS", alphas)),
                     exactly(seedWidth, seedHeight, rgba)});
}

// ---- JPEG: baseline or progressive, grey or colour, and Huffman tables at the guard ----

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
    const Pixels pattern = patternPixels(seedWidth, seedHeight, 3);
    const std::string subsampled = encoded(Format::jpeg, seedWidth, seedHeight, 3, pattern);
    seeds.push_back({"jpeg-baseline-colour-subsampled", subsampled,
                     nearly("jpeg-baseline-colour-subsampled", subsampled, seedWidth, seedHeight,
                            rgbaPixels(pattern, 3), 160, 16)});
    const std::string picture = seeds.back().verdict;

    // Huffman tables at the guard's edges: a table of 256 codes, the most one holds, and one
    // of 257 (both unused); a scan taking tables that no segment defines.
    seeds.push_back({"jpeg-huffman-table-of-256-codes", withUnusedHuffmanTable(subsampled, 256), picture});
    seeds.push_back({"jpeg-huffman-table-too-long", withUnusedHuffmanTable(subsampled, 257),
                     refusalVerdict(Refusal::jpegHuffmanTables)});
    seeds.push_back({"jpeg-undefined-table", withScanTables(subsampled, 0, 0, 0x22),
                     refusalVerdict(Refusal::jpegHuffmanTables)});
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
                     refusalVerdict(Refusal::jpegHuffmanTables)});
    seeds.push_back({"jpeg-progressive-undefined-ac-table", withScanTables(progressive, 5, 0, 0x03),
                     refusalVerdict(Refusal::jpegHuffmanTables)});
}

// ---- Radiance: flat or run-length coded scanlines ----

void addRadiance(std::vector<Seed>& seeds)
{
    const auto add = [&seeds](const std::string& name, int width, const Pixels& rgb, int codedRows) {
        std::string file = handMadeRadiance(width, seedHeight, rgb, codedRows);
        seeds.push_back({name, file, nearly(name, file, width, seedHeight, rgbaPixels(rgb, 3), 3, 1)});
        return file;
    };
    for (const int width : {4, 8, 12}) {
        const std::string flat =
            add("hdr-flat-" + std::to_string(width), width, patternPixels(width, seedHeight, 3), 0);
        if (width == 4)
            seeds.push_back({"hdr-flat-4-cut-short", flat.substr(0, flat.size() - 1),
                             refusalVerdict(Refusal::radianceIncomplete)});
        if (width >= 8) add("hdr-rle-" + std::to_string(width), width, patternPixels(width, seedHeight, 3), seedHeight);
    }
    // Every value different from the one before: no runs, each scanline longer coded than
    // flat. Bright, so that a shared exponent leaves each colour its precision.
    Pixels noise;
    for (int i = 0; i < 8 * seedHeight * 3; ++i) noise.push_back(static_cast<unsigned char>(128 + i * 67 % 128));
    const std::string dumps = add("hdr-rle-8-dumps", 8, noise, seedHeight);
    seeds.push_back({"hdr-rle-8-dumps-cut-short", dumps.substr(0, dumps.size() - 3),
                     refusalVerdict(Refusal::radianceIncomplete)});
    // Dumps of 128 values, the longest, whose count is no run.
    Pixels wideNoise;
    for (int i = 0; i < 128 * seedHeight * 3; ++i) wideNoise.push_back(static_cast<unsigned char>(128 + i * 67 % 128));
    const std::string wideDumps = add("hdr-rle-128-dumps", 128, wideNoise, seedHeight);
    seeds.push_back({"hdr-rle-128-dumps-cut-short", wideDumps.substr(0, wideDumps.size() - 3),
                     refusalVerdict(Refusal::radianceIncomplete)});
    // A run-length coded scanline, then flat data, which the decoder reads as the whole
    // picture from its first pixel.
    const Pixels pattern = patternPixels(12, seedHeight, 3);
    const auto dataStart = [](const std::string& file) { return file.find('\n', file.find("+X")) + 1; };
    const std::string first = handMadeRadiance(12, 1, pattern, 1);
    const std::string flat = handMadeRadiance(12, seedHeight, pattern, 0);
    const std::string mixed =
        flat.substr(0, dataStart(flat)) + first.substr(dataStart(first)) + flat.substr(dataStart(flat));
    seeds.push_back({"hdr-rle-then-flat", mixed,
                     nearly("hdr-rle-then-flat", mixed, 12, seedHeight, rgbaPixels(pattern, 3), 3, 1)});
    seeds.push_back({"hdr-rle-then-flat-cut-short", mixed.substr(0, mixed.size() - 1),
                     refusalVerdict(Refusal::radianceIncomplete)});
    // A scanline whose run-length data starts with a count of 0 and ends with the file: Debian
    // 12's decoder reads on past the end, Debian 13's gives the file up.
    seeds.push_back({"hdr-rle-zero-count-cut-short", dumps.substr(0, dataStart(dumps)) + std::string("\2\2\0\10\0", 5),
                     refusalVerdict(Refusal::radianceIncomplete)});
    // Made by stb_image_write; Debian 12's decoder looped forever on it.
    const std::string written = encoded(Format::radiance, 8, 6, 3, patternPixels(8, 6, 3));
    seeds.push_back({"hdr-rle-cut-short", written.substr(0, written.size() - 3),
                     refusalVerdict(Refusal::radianceIncomplete)});
}

// ---- PGM and PPM ----

void addNetpbm(std::vector<Seed>& seeds)
{
    const std::string refused = refusalVerdict(Refusal::netpbmHeaderOrSamples);
    for (const int channels : {1, 3}) {
        const std::string kind = channels == 1 ? "pgm" : "ppm";
        const Pixels pixels = patternPixels(seedWidth, seedHeight, channels);
        const std::string verdict = exactly(seedWidth, seedHeight, rgbaPixels(pixels, channels));
        std::string eight = scaledNetpbm(seedWidth, seedHeight, channels, pixels, 255);
        if (channels == 1) eight.insert(2, "\n# a comment"); // where white space may go
        seeds.push_back({kind, eight, verdict});
        seeds.push_back({kind + "-cut-short", eight.substr(0, eight.size() - 1), refused});
        const std::string sixteen = sixteenBitNetpbm(seedWidth, seedHeight, channels, pixels);
        seeds.push_back({kind + "-16-bit", sixteen, verdict});
        seeds.push_back({kind + "-16-bit-cut-short", sixteen.substr(0, sixteen.size() - 1), refused});
        // Largest sample values that are not the full 8 or 16 bits: each sample the nearest
        // to its pixel's share of full brightness, which the picture shows.
        for (const unsigned largest :
             channels == 1 ? std::vector<unsigned>{100, 1023} : std::vector<unsigned>{256, 1023}) {
            Pixels shown;
            for (const unsigned char value : pixels)
                shown.push_back(
                    static_cast<unsigned char>(std::lround(std::lround(value * largest / 255.0) * 255.0 / largest)));
            seeds.push_back({kind + "-largest-value-" + std::to_string(largest),
                             scaledNetpbm(seedWidth, seedHeight, channels, pixels, largest),
                             exactly(seedWidth, seedHeight, rgbaPixels(shown, channels))});
        }
    }
    // Numbers beyond what the decoder takes: a width of 14 digits; one that wraps to 10 in
    // 64 bits and in 32; a largest sample value over 65535.
    const std::string samples(std::size_t{seedWidth} * seedHeight * 2, '\x40');
    seeds.push_back({"pgm-width-too-long", "P5\n99999999999999 6\n255\n" + std::string(48, '\x40'), refused});
    seeds.push_back({"pgm-width-wraps", "P5\n18446744073709551626 9\n255\n" + samples, refused});
    seeds.push_back({"pgm-largest-value-too-large", "P5\n10 9\n65536\n" + samples, refused});
}

// ---- BMP ----

void addBmps(std::vector<Seed>& seeds)
{
    // The pattern, of 8 colours; at 1 bit, two of them; at 8 bits, one for each pixel.
    const Pixels pattern = rgbaPixels(patternPixels(seedWidth, seedHeight, 4), 4);
    Pixels opaque = pattern;
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    Pixels twoColours;
    Pixels manyColours;
    for (int pixel = 0; pixel < seedWidth * seedHeight; ++pixel) {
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
                             bmp(seedWidth, seedHeight, bits, topDown, pixels),
                             exactly(seedWidth, seedHeight, bits == 16 ? fiveBit : pixels)});
    // stb_image_write's, with a BITMAPV4HEADER and bit masks.
    seeds.push_back({"bmp-32-bit-masks",
                     encoded(Format::bmp, seedWidth, seedHeight, 4, patternPixels(seedWidth, seedHeight, 4)),
                     exactly(seedWidth, seedHeight, pattern)});

    // At the fuzz target's pixel limit (512 x 512), and a row over it, which claims its rows
    // in the header only: the decoder would make them of nothing.
    Pixels large;
    for (int pixel = 0; pixel < 512 * 512; ++pixel) {
        const auto colour = paletteColour(static_cast<unsigned>(pixel / 512 % 7 == pixel % 512 % 5));
        large.insert(large.end(), {colour[0], colour[1], colour[2], 255});
    }
    seeds.push_back({"bmp-at-the-pixel-limit", bmp(512, 512, 1, false, large), exactly(512, 512, large)});
    seeds.push_back({"bmp-over-the-pixel-limit",
                     bmp(512, 513, 1, false, Pixels(std::size_t{512} * 513 * 4)).substr(0, 62),
                     refusalVerdict(Refusal::tooManyPixels)});
    // A top-down height of -2^31, whose magnitude no int holds: over any limit.
    std::string tooHigh = bmp(seedWidth, seedHeight, 24, true, opaque);
    tooHigh.replace(22, 4, std::string("\0\0\0\x80", 4));
    seeds.push_back({"bmp-top-down-height-too-large", tooHigh, refusalVerdict(Refusal::tooManyPixels)});
    // And a negative width with it: no pixels, on which the fuzz target asks the decoder.
    tooHigh.replace(18, 4, std::string("\xf6\xff\xff\xff", 4));
    seeds.push_back({"bmp-no-width-height-too-large", tooHigh, refusalVerdict(Refusal::noPixels)});
}

// ---- GIF, PSD, PIC, TGA ----

void addOthers(std::vector<Seed>& seeds)
{
    const Pixels pattern = patternPixels(seedWidth, seedHeight, 3);
    const Pixels rgb = rgbaPixels(pattern, 3);
    seeds.push_back({"gif", gif(seedWidth, seedHeight),
                     exactly(seedWidth, seedHeight, gifPixels(seedWidth, seedHeight))});
    seeds.push_back({"gif-no-width", gif(0, seedHeight), refusalVerdict(Refusal::noPixels)});
    seeds.push_back({"psd", psd(seedWidth, seedHeight, pattern), exactly(seedWidth, seedHeight, rgb)});
    const std::string picFile = pic(seedWidth, seedHeight, pattern);
    seeds.push_back({"pic", picFile, exactly(seedWidth, seedHeight, rgb)});
    // Asked for fewer channels than 4, the decoder dereferences a null pointer on this one.
    std::string badPacket = picFile;
    badPacket[105] = 7; // 7 bits a sample
    seeds.push_back({"pic-bad-packet", badPacket, refusalVerdict(Refusal::noPicture)});
    // 20000 x 20000 pixels, more than stbi_info takes of a PIC; stbi_load would take 1.6 GB
    // and fill it before it found the file wanting.
    std::string huge = picFile;
    huge.replace(92, 4, bigEndian(20000, 2) + bigEndian(20000, 2));
    seeds.push_back({"pic-too-large", huge, refusalVerdict(Refusal::noPicture)});
    seeds.push_back({"tga-grey",
                     encoded(Format::tga, seedWidth, seedHeight, 1, patternPixels(seedWidth, seedHeight, 1)),
                     exactly(seedWidth, seedHeight, rgbaPixels(patternPixels(seedWidth, seedHeight, 1), 1))});
    seeds.push_back({"tga-rgb", encoded(Format::tga, seedWidth, seedHeight, 3, pattern),
                     exactly(seedWidth, seedHeight, rgb)});
    const Pixels rgba = patternPixels(seedWidth, seedHeight, 4);
    seeds.push_back({"tga-rgba-rle", encoded(Format::runLengthTga, seedWidth, seedHeight, 4, rgba),
                     exactly(seedWidth, seedHeight, rgbaPixels(rgba, 4))});
    seeds.push_back({"not-a-picture", "a text file, not a picture\n", refusalVerdict(Refusal::noPicture)});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("usage: make_fuzz_seeds CORPUS_DIRECTORY VERDICTS_FILE\n");
        return 2;
    }
    std::vector<Seed> pictures;
    try {
        addPngs(pictures);
        addJpegs(pictures);
        addRadiance(pictures);
        addNetpbm(pictures);
        addBmps(pictures);
        addOthers(pictures);
    } catch (const NotNearly& e) {
        std::printf("make_fuzz_seeds: %s\n", e.what());
        return 1;
    }

    // The first byte picks the kind of file: 0 a regular file holding the rest. Every other
    // kind reads as no bytes at all.
    std::vector<Seed> seeds;
    seeds.reserve(pictures.size() + 6);
    for (const Seed& picture : pictures)
        seeds.push_back({picture.name, std::string(1, '\0') + picture.file, picture.verdict});
    const char* kinds[] = {"fifo", "device-link", "directory", "missing", "oversized", "proc-link"};
    for (int kind = 1; kind <= 6; ++kind)
        seeds.push_back({kinds[kind - 1], std::string(1, static_cast<char>(kind)) + "#version 460 core\n",
                         refusalVerdict(Refusal::noPicture)});
    std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.name < b.name; });
    std::ofstream verdicts(argv[2]);
    for (const Seed& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        if (!(std::ofstream(path, std::ios::binary) << seed.file)) {
            std::printf("make_fuzz_seeds: could not write %s\n", path.c_str());
            return 1;
        }
        verdicts << seed.name << " " << seed.verdict << "\n";
    }
    if (!(verdicts << std::flush)) {
        std::printf("make_fuzz_seeds: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
