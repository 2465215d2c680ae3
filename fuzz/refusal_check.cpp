// decodePicture's refusals checked against what stb_image itself makes of the file.
#include "refusal_check.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// The decoder's largest width or height (its STBI_MAX_DIMENSIONS); beyond it, it refuses
// the picture as too large.
constexpr int decoderLargestSide = 1 << 24;

const stbi_uc* bytesOf(const std::string& file) { return reinterpret_cast<const stbi_uc*>(file.data()); }

// The picture's size and channels as stbi_info finds them, if it finds them.
struct Info {
    bool found;
    int width;
    int height;
    int channels;
};

Info infoOf(const std::string& file)
{
    Info info{false, 0, 0, 0};
    info.found =
        stbi_info_from_memory(bytesOf(file), static_cast<int>(file.size()), &info.width, &info.height, &info.channels);
    return info;
}

// A top-down BMP's height is negative in stbi_info's answer; the decoder reads its magnitude.
std::size_t rowsOf(const Info& info)
{
    return info.height < 0 ? 0 - static_cast<std::size_t>(info.height) : static_cast<std::size_t>(info.height);
}

// ---- whether the decoder reads past the end, or gives the file up ----

// The file as stb_image's callbacks serve it, noting whether the decoder asks for a byte past
// its end. The decoder refills a buffer of its own (the one the first read fills) with what
// each read gives, and reads a run of bytes (stbi__getn) straight into the memory it is for:
// a refill when the whole file is served, or a run that goes on past the file's end, asks for
// what the file does not hold. From then on `filler` bytes are served, enough for all the
// decoder can still read, so that it ends rather than loops on the zeros it reads at an end.
struct Reader {
    std::string_view file;
    std::size_t filler;
    std::size_t at = 0;
    const char* refillBuffer = nullptr;
    bool pastEnd = false;
};

constexpr char fillerByte = static_cast<char>(0x81); // in Radiance's run-length data: a run of 1

int readBytes(void* user, char* data, int size)
{
    Reader& reader = *static_cast<Reader*>(user);
    if (!reader.refillBuffer) reader.refillBuffer = data;
    const bool refill = data == reader.refillBuffer;
    const std::size_t wanted = static_cast<std::size_t>(size);
    const std::size_t left = reader.at < reader.file.size() ? reader.file.size() - reader.at : 0;
    if (refill ? left == 0 : wanted > left) reader.pastEnd = true;
    std::size_t given = std::min(wanted, left);
    std::memcpy(data, reader.file.data() + std::min(reader.at, reader.file.size()), given);
    if (reader.pastEnd && given < wanted && (!refill || given == 0)) {
        const std::size_t filled = std::min(wanted - given, reader.filler);
        std::memset(data + given, fillerByte, filled);
        reader.filler -= filled;
        given += filled;
    }
    reader.at += given;
    return static_cast<int>(given);
}

void skipBytes(void* user, int n)
{
    Reader& reader = *static_cast<Reader*>(user);
    reader.at = n < 0 ? reader.at - std::min(reader.at, static_cast<std::size_t>(-static_cast<long>(n)))
                      : reader.at + static_cast<std::size_t>(n);
    if (reader.at > reader.file.size()) reader.pastEnd = true;
}

// cppcheck-suppress constParameterPointer ; stbi_io_callbacks fixes the type, as for the two above
int atEnd(void* user)
{
    const Reader& reader = *static_cast<const Reader*>(user);
    return reader.at >= reader.file.size() && (!reader.pastEnd || reader.filler == 0);
}

// Whether decoding `file` (at its own channel count, which is safe for every kind that
// comes here) reads past its end, or ends without a picture: a decoder that gives the file
// up itself bears out decodePicture's refusal too, as Debian 13's (2.30) does at run-length
// data that Debian 12's would read on past the end. `filler` bytes past the end are enough
// for the decoder to end.
bool readsPastEndOrGivesUp(const std::string& file, std::size_t filler)
{
    Reader reader{file, filler};
    const stbi_io_callbacks callbacks{readBytes, skipBytes, atEnd};
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_us* const picture = stbi_load_16_from_callbacks(&callbacks, &reader, &width, &height, &channels, 0);
    stbi_image_free(picture);
    return reader.pastEnd || !picture;
}

// ---- PGM and PPM ----

// Whether a number of a PGM or PPM header is more than the int that the decoder reads it into
// holds (Debian 12's decoder then overflows, and cannot be asked). The numbers are found as
// the decoder finds them, after the two bytes of the signature: blanks and comments (a '#' to
// the end of its line) before each, and anything else ends the header.
bool netpbmNumberOverflows(std::string_view file)
{
    std::uint64_t number = 0;
    int numbers = 0;
    bool inNumber = false;
    bool inComment = false;
    for (std::size_t at = 2; at < file.size() && numbers < 3; ++at) {
        const char c = file[at];
        if (inComment) {
            inComment = c != '\n' && c != '\r';
        } else if (c >= '0' && c <= '9') {
            number = number * 10 + static_cast<std::uint64_t>(c - '0');
            if (number > INT_MAX) return true;
            inNumber = true;
        } else {
            if (inNumber) ++numbers;
            inNumber = false;
            number = 0;
            inComment = c == '#';
            if (!inComment && std::strchr(" \t\n\v\f\r", c) == nullptr) return false;
        }
    }
    return false;
}

// A PGM or PPM refused for its header or samples: a number the decoder cannot hold, or one it
// refuses (a largest sample value beyond 65535, a side beyond its largest), or samples that
// the file lacks, the decoder reading past its end for them (or giving the file up). A
// picture without pixels, which decodePicture refuses either way, bears it out too.
bool netpbmBorneOut(const std::string& file)
{
    if (netpbmNumberOverflows(file)) return true;
    const Info info = infoOf(file);
    if (!info.found || info.width > decoderLargestSide || info.height > decoderLargestSide) return true;
    if (info.width <= 0 || info.height <= 0) return true;
    const std::size_t pixels = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
    if (pixels >= file.size()) return true; // more samples than the file has bytes
    const bool sixteenBits = stbi_is_16_bit_from_memory(bytesOf(file), static_cast<int>(file.size()));
    const std::size_t samples = pixels * static_cast<std::size_t>(info.channels) * (sixteenBits ? 2 : 1);
    return samples >= file.size() || readsPastEndOrGivesUp(file, samples);
}

// ---- Radiance ----

// A Radiance file refused as incomplete, within the limit: the decoder reads past its end, or
// gives the file up. Enough filler is at most what the decoder reads for a picture of the size: each of a row's
// four channels in runs and dumps of one pixel, two bytes each, after its four bytes of header.
bool radianceBorneOut(const std::string& file, std::size_t pixelLimit)
{
    const Info info = infoOf(file);
    if (!info.found || info.width <= 0) return false;
    const auto width = static_cast<std::size_t>(info.width);
    if (width * rowsOf(info) > pixelLimit) return false;
    return readsPastEndOrGivesUp(file, rowsOf(info) * (8 * width + 4));
}

// ---- JPEG ----

// Whether a JPEG holds a Huffman table of more than 256 codes, or a scan that takes a table
// no DHT segment before it defined, reading its segments from marker to marker as the
// decoder does: a marker after fill bytes of 0xff, a segment's length after it (but for the
// markers that have none), and after a scan its entropy-coded data, up to the next marker
// that is no restart. A table or scan header that the decoder gives up on is no fault.
bool jpegTablesUnsound(std::string_view file)
{
    const auto byte = [file](std::size_t at) -> unsigned {
        return at < file.size() ? static_cast<unsigned char>(file[at]) : 0;
    };
    const auto afterFill = [&](std::size_t at) {
        while (at < file.size() && byte(at) == 0xff) ++at;
        return at;
    };
    std::size_t at = afterFill(0);
    if (at == 0 || byte(at) != 0xd8 || at >= file.size()) return false;
    bool defined[2][4] = {};
    bool progressive = false;
    for (++at; at < file.size();) {
        if (byte(at) != 0xff) {
            ++at;
            continue;
        }
        at = afterFill(at);
        if (at >= file.size()) return false;
        const unsigned marker = byte(at++);
        if (marker == 0xd9) return false;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) continue;
        if (file.size() - at < 2) return false;
        const std::size_t end = at + (byte(at) << 8 | byte(at + 1));
        progressive = progressive || marker == 0xc2;
        if (marker == 0xc4) {
            for (std::size_t table = at + 2; table < end;) {
                const unsigned tableClass = byte(table) >> 4;
                const unsigned number = byte(table) & 15;
                if (tableClass > 1 || number > 3) break;
                std::size_t codes = 0;
                for (std::size_t length = 1; length <= 16; ++length) codes += byte(table + length);
                if (codes > 256) return true;
                defined[tableClass][number] = true;
                table += 17 + codes;
            }
        } else if (marker == 0xda) {
            const std::size_t components = byte(at + 2);
            const std::size_t spectral = at + 3 + 2 * components;
            const bool dc = byte(spectral) == 0;
            const bool first = byte(spectral + 2) >> 4 == 0;
            for (std::size_t component = 0; component < components; ++component) {
                const unsigned tables = byte(at + 4 + 2 * component);
                if (tables >> 4 > 3 || (tables & 15) > 3) break;
                if ((!progressive || (dc && first)) && !defined[0][tables >> 4]) return true;
                if ((!progressive || !dc) && !defined[1][tables & 15]) return true;
            }
        }
        at = end;
        if (marker != 0xda) continue;
        while (at + 1 < file.size() &&
               (byte(at) != 0xff || byte(at + 1) == 0 || (byte(at + 1) >= 0xd0 && byte(at + 1) <= 0xd7)))
            ++at;
    }
    return false;
}

} // namespace

bool refusalBorneOut(Refusal refusal, const std::string& file, std::size_t pixelLimit)
{
    switch (refusal) {
    case Refusal::none: break;
    case Refusal::noPicture: return !infoOf(file).found;
    case Refusal::noPixels: {
        const Info info = infoOf(file);
        return info.found && (info.width <= 0 || rowsOf(info) == 0);
    }
    case Refusal::tooManyPixels: {
        const Info info = infoOf(file);
        return info.found && info.width > 0 && static_cast<std::size_t>(info.width) * rowsOf(info) > pixelLimit;
    }
    case Refusal::netpbmHeaderOrSamples: return isNetpbm(file) && netpbmBorneOut(file);
    case Refusal::jpegHuffmanTables: return jpegTablesUnsound(file);
    case Refusal::radianceIncomplete: return radianceBorneOut(file, pixelLimit);
    }
    return false;
}
