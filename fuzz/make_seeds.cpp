// Writes the fuzz target's seed corpus: a small picture of each format stb_image decodes,
// made here (by stb_image_write, the tests' own writers, or by hand for GIF, PSD and
// Softimage PIC), and damaged ones that reach the decoders' faults, each as a regular file;
// and one input of each other kind of file.
#include "image_files.h"

#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace testSupport;

namespace {

constexpr int width = 8;
constexpr int height = 6;

void append(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::string bigEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
    return out;
}

std::string tga(int channels, bool runLength)
{
    stbi_write_tga_with_rle = runLength ? 1 : 0;
    std::string file;
    stbi_write_tga_to_func(append, &file, width, height, channels, patternPixels(width, height, channels).data());
    return file;
}

// Four colours, each pixel coded on its own: a clear code before every two pixels keeps the
// LZW codes 3 bits wide.
std::string gif()
{
    std::string file = "GIF89a";
    file += {static_cast<char>(width), 0, static_cast<char>(height), 0, static_cast<char>(0x81), 0, 0};
    file += std::string("\xdc\x32\x32" "\x32\xbe\x46" "\x32\x5a\xdc" "\xeb\xc8\x28", 12);
    file += {0x2c, 0, 0, 0, 0, static_cast<char>(width), 0, static_cast<char>(height), 0, 0, 2};
    std::vector<int> codes;
    for (int i = 0; i < width * height; ++i) {
        if (i % 2 == 0) codes.push_back(4); // clear
        codes.push_back((i % width / 2 + i / width / 2) % 4);
    }
    codes.push_back(5); // end
    std::string packed;
    unsigned bits = 0;
    int count = 0;
    for (const int code : codes) {
        bits |= static_cast<unsigned>(code) << count;
        count += 3;
        while (count >= 8) {
            packed += static_cast<char>(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) packed += static_cast<char>(bits & 0xff);
    file += static_cast<char>(packed.size());
    file += packed;
    file += {0, 0x3b};
    return file;
}

// RGB, 8 bits, no compression: the header, three empty sections, then one plane a channel.
std::string psd()
{
    std::string file = "8BPS" + bigEndian(1, 2) + std::string(6, '\0') + bigEndian(3, 2) + bigEndian(height, 4) +
                       bigEndian(width, 4) + bigEndian(8, 2) + bigEndian(3, 2) + std::string(12, '\0') + bigEndian(0, 2);
    const std::vector<unsigned char> pixels = patternPixels(width, height, 3);
    for (int channel = 0; channel < 3; ++channel)
        for (std::size_t i = 0; i < std::size_t{width} * height; ++i) file += static_cast<char>(pixels[i * 3 + channel]);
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

// The JPEG with one more DHT segment before its scan, for a fourth DC table that the scan
// does not take, claiming 16 x 17 codes: more than the 256 a table holds.
std::string jpegWithOverlongHuffmanTable()
{
    std::string file = encoded(Format::jpeg, width, height, 3, patternPixels(width, height, 3));
    const std::string table = std::string(1, '\x03') + std::string(16, '\x11') + std::string(std::size_t{16} * 17, '\x01');
    file.insert(file.find("\xff\xda"), "\xff\xc4" + bigEndian(static_cast<std::uint32_t>(2 + table.size()), 2) + table);
    return file;
}

// The JPEG with its scan taking the third DC and AC tables for its first component, which
// no DHT segment defines.
std::string jpegWithUndefinedTable()
{
    std::string file = encoded(Format::jpeg, width, height, 3, patternPixels(width, height, 3));
    file[file.find("\xff\xda") + 6] = 0x22;
    return file;
}

std::string eightBitNetpbm(int channels)
{
    std::string file = (channels == 1 ? "P5\n# seed\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (const unsigned char value : patternPixels(width, height, channels)) file += static_cast<char>(value);
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: make_fuzz_seeds OUTPUT_DIRECTORY\n");
        return 2;
    }
    std::vector<std::pair<std::string, std::string>> pictures;
    for (int channels = 1; channels <= 4; ++channels)
        pictures.emplace_back("png-" + std::to_string(channels),
                              encoded(Format::png, width, height, channels, patternPixels(width, height, channels)));
    pictures.emplace_back("png-paletted", palettedPng(width, height));
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        for (int x = 0; x < width * 3; ++x) rows += {static_cast<char>(x * 10), static_cast<char>(y * 40)};
    }
    pictures.emplace_back("png-16-bit", handMadePng(width, height, 16, 2, "", rows));
    pictures.emplace_back("jpeg", encoded(Format::jpeg, width, height, 3, patternPixels(width, height, 3)));
    pictures.emplace_back("bmp-3", encoded(Format::bmp, width, height, 3, patternPixels(width, height, 3)));
    pictures.emplace_back("bmp-4", encoded(Format::bmp, width, height, 4, patternPixels(width, height, 4)));
    pictures.emplace_back("tga-3", tga(3, false));
    pictures.emplace_back("tga-4-rle", tga(4, true));
    pictures.emplace_back("gif", gif());
    pictures.emplace_back("psd", psd());
    pictures.emplace_back("pic", pic());
    pictures.emplace_back("pgm", eightBitNetpbm(1));
    pictures.emplace_back("ppm", eightBitNetpbm(3));
    pictures.emplace_back("pgm-16-bit", sixteenBitNetpbm(width, height, 1, patternPixels(width, height, 1)));
    pictures.emplace_back("ppm-16-bit", sixteenBitNetpbm(width, height, 3, patternPixels(width, height, 3)));
    pictures.emplace_back("hdr-rle", radiance(width, height, patternPixels(width, height, 3)));
    pictures.emplace_back("hdr-flat", radiance(4, height, patternPixels(4, height, 3)));
    pictures.emplace_back("jpeg-huffman-table-too-long", jpegWithOverlongHuffmanTable());
    pictures.emplace_back("jpeg-undefined-table", jpegWithUndefinedTable());
    pictures.emplace_back("pgm-width-too-long", "P5\n99999999999999 6\n255\n" + std::string(48, '\x40'));
    const std::string hdr = radiance(width, height, patternPixels(width, height, 3));
    pictures.emplace_back("hdr-rle-cut-short", hdr.substr(0, hdr.size() - 3)); // inside the last scanline
    std::string badPacket = pic();
    badPacket[105] = 7; // 7 bits a sample
    pictures.emplace_back("pic-bad-packet", badPacket);

    // The first byte picks the kind of file: 0 a regular file holding the rest.
    std::vector<std::pair<std::string, std::string>> seeds;
    seeds.reserve(pictures.size() + 6);
    for (const auto& [name, file] : pictures) seeds.emplace_back(name, std::string(1, '\0') + file);
    const char* kinds[] = {"fifo", "device-link", "directory", "missing", "oversized", "proc-link"};
    for (int kind = 1; kind <= 6; ++kind)
        seeds.emplace_back(kinds[kind - 1], std::string(1, static_cast<char>(kind)) + "#version 460 core\n");
    for (const auto& [name, seed] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        if (!(std::ofstream(path, std::ios::binary) << seed)) {
            std::printf("could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
