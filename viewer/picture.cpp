// Decoding with stb_image, in ways that keep clear of the faults of Debian 12's version (2.27)
// and of those it shares with Debian 13's (2.30). Each file is looked at before the decoder
// sees it, where it would go wrong:
// - a binary PGM or PPM: 2.27 overflows an int reading an overlong number in the header,
//   returns uninitialised pixels when the file ends early, and asked for 4 channels converts
//   16-bit samples with the 8-bit converter, reading past its buffer; both versions take a
//   16-bit sample's two bytes the wrong way round, and neither scales the samples when their
//   largest value is other than 255 or 65535 (a file of 0 to 1023 shows dark). So the file must
//   hold all its samples, 16-bit ones are decoded at the file's own channel count, their
//   bytes put right and every sample scaled to 8 bits here;
// - a JPEG: 2.27 stores the values of a Huffman table of more than 256 codes past the end of
//   its 256-entry array, and reads far outside its tables for a scan whose table was never
//   defined;
// - a Radiance HDR file: 2.27 loops forever when a scanline's run-length data ends with the
//   file, and both versions make the pixels of flat data that ends early of memory they
//   never set, so the file must hold every byte the decoder will read.
// Every other picture is asked for as RGBA, as the programs always have: asked for fewer
// channels, both versions dereference a null pointer on a damaged Softimage PIC file.
#include "picture.h"

#include <stb_image.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace {

unsigned char byteAt(std::string_view file, std::size_t at) { return static_cast<unsigned char>(file[at]); }

// The byte at `at`, or 0 past the end, as the JPEG decoder reads a file that ends early.
unsigned char byteOrZero(std::string_view file, std::size_t at) { return at < file.size() ? byteAt(file, at) : 0; }

// ---- PGM and PPM ----

struct NetpbmHeader {
    std::size_t width;
    std::size_t height;
    int channels;
    unsigned largestSample; // above 255: two bytes a sample
    std::size_t rasterStart;
};

// The header of a binary PGM ("P5", grey) or PPM ("P6", RGB), read as stb_image reads it:
// the width, the height and the largest sample value, each after white space and "#"
// comments; the raster starts after the byte that ends the last number. Nothing if a
// number is beyond what stb_image takes.
std::optional<NetpbmHeader> netpbmHeader(std::string_view file)
{
    std::size_t at = 2;
    const auto space = [&] {
        const char c = file[at];
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    const auto number = [&](std::size_t largest) -> std::optional<std::size_t> {
        for (;;) {
            while (at < file.size() && space()) ++at;
            if (at >= file.size() || file[at] != '#') break;
            while (at < file.size() && file[at] != '\n' && file[at] != '\r') ++at;
        }
        std::size_t value = 0;
        for (; at < file.size() && file[at] >= '0' && file[at] <= '9'; ++at) {
            value = value * 10 + static_cast<std::size_t>(file[at] - '0');
            if (value > largest) return std::nullopt;
        }
        return value;
    };
    constexpr std::size_t largestSide = 1 << 24; // stb_image's STBI_MAX_DIMENSIONS
    const std::optional<std::size_t> width = number(largestSide);
    const std::optional<std::size_t> height = width ? number(largestSide) : std::nullopt;
    const std::optional<std::size_t> largestSample = height ? number(65535) : std::nullopt;
    if (!largestSample) return std::nullopt;
    return NetpbmHeader{*width, *height, file[1] == '6' ? 3 : 1, static_cast<unsigned>(*largestSample), at + 1};
}

// Whether the file holds every sample its header promises.
bool netpbmComplete(std::string_view file, const NetpbmHeader& header)
{
    const std::size_t bytes =
        header.width * header.height * static_cast<std::size_t>(header.channels) * (header.largestSample > 255 ? 2 : 1);
    return file.size() >= header.rasterStart && file.size() - header.rasterStart >= bytes;
}

// ---- JPEG ----

// The Huffman tables a DHT segment defines, read as stb_image reads them: tables as long
// as the segment's length says there are more, each a class (DC 0, AC 1) and number byte,
// 16 counts of codes and their values; each defined one is marked in `defined`. False if a
// table has more than 256 codes.
bool readHuffmanTables(std::string_view file, std::size_t at, bool (&defined)[2][4])
{
    long left = (byteOrZero(file, at) << 8 | byteOrZero(file, at + 1)) - 2;
    at += 2;
    while (left > 0) {
        const int tableClass = byteOrZero(file, at) >> 4;
        const int number = byteOrZero(file, at) & 15;
        if (tableClass > 1 || number > 3) return true; // the decoder gives up here
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += byteOrZero(file, at + i);
        if (codes > 256) return false;
        defined[tableClass][number] = true;
        at += 17 + codes;
        left -= static_cast<long>(17 + codes);
    }
    return true;
}

// Whether the scan whose header's length field starts at `at` decodes only with defined
// tables: a sequential scan takes each component's DC and AC table, a progressive one its
// DC table for a first DC scan and its AC table for an AC scan.
bool scanTablesDefined(std::string_view file, std::size_t at, const bool (&defined)[2][4], bool progressive)
{
    const std::size_t components = byteOrZero(file, at + 2);
    const std::size_t spectralStart = at + 3 + 2 * components;
    const bool dcScan = byteOrZero(file, spectralStart) == 0;
    const bool firstScan = byteOrZero(file, spectralStart + 2) >> 4 == 0;
    for (std::size_t i = 0; i < components; ++i) {
        const int tables = byteOrZero(file, at + 4 + 2 * i);
        if (tables >> 4 > 3 || (tables & 15) > 3) return true; // the decoder gives up here
        const bool needsDc = !progressive || (dcScan && firstScan);
        const bool needsAc = !progressive || !dcScan;
        if ((needsDc && !defined[0][tables >> 4]) || (needsAc && !defined[1][tables & 15])) return false;
    }
    return true;
}

// Whether a JPEG file's Huffman tables are sound for Debian 12's decoder (2.27), which
// stores the values of a table of more than 256 codes past the end of its 256-entry array,
// and decodes a scan with a table that no DHT segment defined out of memory it never set,
// reading far outside its tables. The segments are found as the decoder finds them, from
// marker to marker: segments with a length, entropy-coded data after a start of scan up to
// the next marker other than a restart, and a search for the next marker wherever none
// follows.
bool jpegTablesSound(std::string_view file)
{
    const auto pastFill = [file](std::size_t at) { // the first byte from `at` on that is no 0xff
        while (at < file.size() && byteAt(file, at) == 0xff) ++at;
        return at;
    };
    if (file.empty() || byteAt(file, 0) != 0xff) return true;
    std::size_t at = pastFill(0);
    if (at >= file.size() || byteAt(file, at) != 0xd8) return true; // no JPEG
    ++at;
    bool defined[2][4] = {};
    bool progressive = false;
    while (at < file.size()) {
        if (byteAt(file, at) != 0xff) {
            ++at;
            continue;
        }
        at = pastFill(at);
        if (at >= file.size()) break;
        const unsigned char marker = byteAt(file, at++);
        if (marker == 0xd9) break;                                                            // end of image
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) continue; // no length
        if (file.size() - at < 2) break;
        if (marker == 0xc2) progressive = true;
        if (marker == 0xc4 && !readHuffmanTables(file, at, defined)) return false;
        if (marker == 0xda && !scanTablesDefined(file, at, defined, progressive)) return false;
        at += static_cast<std::size_t>(byteAt(file, at) << 8 | byteAt(file, at + 1));
        if (marker != 0xda) continue;
        const auto restart = [](unsigned char m) { return m >= 0xd0 && m <= 0xd7; };
        while (at + 1 < file.size() &&
               (byteAt(file, at) != 0xff || byteAt(file, at + 1) == 0 || restart(byteAt(file, at + 1))))
            ++at;
    }
    return true;
}

// ---- Radiance HDR ----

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
    for (std::size_t start = line(); start < file.size() && file[start] != '\n' && file[start] != '\0';
         start = line()) {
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
bool radianceDataComplete(std::string_view data, int width, std::size_t height)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (width < 8 || width >= 32768) return data.size() >= 4 * pixels;
    std::size_t at = 0;
    for (std::size_t row = 0; row < height; ++row) {
        if (data.size() - at < 4) return false;
        if (byteAt(data, at) != 2 || byteAt(data, at + 1) != 2 || (byteAt(data, at + 2) & 0x80) != 0)
            return data.size() - at >= 4 * pixels;
        if ((byteAt(data, at + 2) << 8 | byteAt(data, at + 3)) != width) return true;
        at += 4;
        for (int channel = 0; channel < 4; ++channel)
            for (int column = 0; column < width;) {
                if (at == data.size()) return false;
                const int count = byteAt(data, at++);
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

// ---- decoding ----

const stbi_uc* bytesOf(const std::string& file) { return reinterpret_cast<const stbi_uc*>(file.data()); }

// What decodePicture turns away, and a PGM or PPM's header for the decoding.
Refusal refusalOf(const std::string& file, std::size_t pixelLimit, std::optional<NetpbmHeader>& netpbm)
{
    // The decoder takes the file's length as an int.
    if (file.empty() || file.size() > INT_MAX) return Refusal::noPicture;
    if (isNetpbm(file)) {
        netpbm = netpbmHeader(file);
        if (!netpbm || !netpbmComplete(file, *netpbm)) return Refusal::netpbmHeaderOrSamples;
    }
    if (!jpegTablesSound(file)) return Refusal::jpegHuffmanTables;

    const int size = static_cast<int>(file.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytesOf(file), size, &width, &height, &channels)) return Refusal::noPicture;
    // stbi_info gives a top-down BMP's height as its header holds it, negative; the decoder
    // reads as many rows as its magnitude says.
    const std::size_t rows = height < 0 ? 0 - static_cast<std::size_t>(height) : static_cast<std::size_t>(height);
    if (width <= 0 || rows == 0) return Refusal::noPixels;
    if (static_cast<std::size_t>(width) * rows > pixelLimit) return Refusal::tooManyPixels;
    if (stbi_is_hdr_from_memory(bytesOf(file), size) &&
        !radianceDataComplete(std::string_view(file).substr(radianceDataStart(file)), width, rows))
        return Refusal::radianceIncomplete;
    return Refusal::none;
}

// Whether stb_image takes the two bytes of a 16-bit PNM sample the wrong way round, as 2.27
// and 2.30 do on a little-endian machine (the format is big-endian): asked once, of a PGM of
// one pixel.
bool netpbmSamplesSwapped()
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

// A PGM or PPM sample of 0 to `largest` (1 to 65535) as 8 bits: scaled, rounded, and a value
// beyond the largest, which the format does not allow, at full brightness. A 16-bit sample
// of the full range is its high byte, as stb_image makes 8 bits of the 16 of a PNG.
unsigned char eightBitSample(unsigned value, unsigned largest)
{
    if (largest == 65535) return static_cast<unsigned char>(value >> 8);
    if (value >= largest) return 255;
    return static_cast<unsigned char>((value * 255 + largest / 2) / largest);
}

// A 16-bit PGM or PPM as RGBA: grey stays grey, alpha is 255.
std::optional<Picture> decodeSixteenBitNetpbm(const std::string& file, const NetpbmHeader& header)
{
    int width = 0;
    int height = 0;
    int fileChannels = 0;
    const int channels = header.channels;
    const std::unique_ptr<stbi_us, void (*)(void*)> samples(
        stbi_load_16_from_memory(bytesOf(file), static_cast<int>(file.size()), &width, &height, &fileChannels,
                                 channels),
        stbi_image_free);
    if (!samples) return std::nullopt;
    const bool swapped = netpbmSamplesSwapped();
    const auto eightBits = [swapped, &header](stbi_us sample) {
        return eightBitSample(swapped ? static_cast<unsigned>((sample & 0xff) << 8 | sample >> 8) : sample,
                              header.largestSample);
    };
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Picture picture{
        width, height, {static_cast<unsigned char*>(std::malloc(count * 4)), [](void* p) { std::free(p); }}};
    if (!picture.rgba) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const stbi_us* pixel = samples.get() + i * static_cast<std::size_t>(channels);
        unsigned char* to = picture.rgba.get() + i * 4;
        for (int c = 0; c < 3; ++c) to[c] = eightBits(pixel[channels == 3 ? c : 0]);
        to[3] = 255;
    }
    return picture;
}

// The colours of an 8-bit PGM or PPM whose largest sample value is less than 255, which the
// decoder leaves as they are in the file, scaled to 8 bits.
void scaleNetpbmSamples(Picture& picture, unsigned largest)
{
    unsigned char scaled[256];
    for (unsigned value = 0; value < 256; ++value) scaled[value] = eightBitSample(value, largest);
    const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t c = 0; c < 3; ++c) picture.rgba.get()[i * 4 + c] = scaled[picture.rgba.get()[i * 4 + c]];
}

// Any other picture, as RGBA; a PGM or PPM's samples scaled to 8 bits.
std::optional<Picture> decodeAsRgba(const std::string& file, const std::optional<NetpbmHeader>& netpbm)
{
    Picture picture{0, 0, {nullptr, stbi_image_free}};
    int fileChannels = 0;
    picture.rgba.reset(stbi_load_from_memory(bytesOf(file), static_cast<int>(file.size()), &picture.width,
                                             &picture.height, &fileChannels, 4));
    if (!picture.rgba) return std::nullopt;
    // A largest value of 0, which the format does not allow, leaves the samples as they are.
    if (netpbm && netpbm->largestSample > 0 && netpbm->largestSample < 255)
        scaleNetpbmSamples(picture, netpbm->largestSample);
    return picture;
}

} // namespace

bool isNetpbm(std::string_view file)
{
    return file.size() >= 2 && file[0] == 'P' && (file[1] == '5' || file[1] == '6');
}

Refusal refusalBeforeDecoding(const std::string& file, std::size_t pixelLimit)
{
    std::optional<NetpbmHeader> netpbm;
    return refusalOf(file, pixelLimit, netpbm);
}

std::optional<Picture> decodePicture(const std::string& file, std::size_t pixelLimit)
{
    std::optional<NetpbmHeader> netpbm;
    if (refusalOf(file, pixelLimit, netpbm) != Refusal::none) return std::nullopt;

    // The file's first row is its top; OpenGL's first row is the bottom, so the decoder turns
    // the rows over. Its switch for that holds for the whole process, and is turned back off
    // for every other reader of pictures, which wants the rows as the file has them.
    stbi_set_flip_vertically_on_load(1);
    std::optional<Picture> picture =
        netpbm && netpbm->largestSample > 255 ? decodeSixteenBitNetpbm(file, *netpbm) : decodeAsRgba(file, netpbm);
    stbi_set_flip_vertically_on_load(0);
    return picture;
}
