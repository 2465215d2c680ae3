// decodePicture on pictures made in memory: the colours each kind of file holds, and the
// files it must turn away (cut short, or claiming more pixels than the limit).
#include "picture.h"
#include "picture_files.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace pictureFiles;

namespace {

// Pictures of each channel count, and with 16-bit samples from a PPM and a PGM, decode to
// the colours they hold: grey as grey, alpha 255 where the file has none, the bottom row
// first. The width's rows are no multiple of 4 bytes in any of them.
TEST(Picture, DecodesToTheColoursTheFileHolds)
{
    constexpr int width = 21;
    constexpr int height = 10;
    const std::pair<std::string, int> files[] = {
        {encoded(Format::png, width, height, 1, patternPixels(width, height, 1)), 1},
        {encoded(Format::png, width, height, 2, patternPixels(width, height, 2)), 2},
        {encoded(Format::png, width, height, 3, patternPixels(width, height, 3)), 3},
        {encoded(Format::png, width, height, 4, patternPixels(width, height, 4)), 4},
        {sixteenBitNetpbm(width, height, 1, patternPixels(width, height, 1)), 1},
        {sixteenBitNetpbm(width, height, 3, patternPixels(width, height, 3)), 3},
    };
    for (const auto& [file, channels] : files) {
        SCOPED_TRACE(file.substr(0, 2) == "P5" ? "16-bit PGM" : file.substr(0, 2) == "P6" ? "16-bit PPM" : "PNG");
        SCOPED_TRACE(channels);
        const std::optional<Picture> decoded = decodePicture(file);
        if (!decoded) FAIL() << "no picture";
        ASSERT_EQ(decoded->width, width);
        ASSERT_EQ(decoded->height, height);
        const std::vector<unsigned char> pixels = patternPixels(width, height, channels);
        std::vector<unsigned char> expected;
        for (int row = height - 1; row >= 0; --row)
            for (int column = 0; column < width; ++column) {
                const unsigned char* pixel = &pixels[static_cast<std::size_t>(row * width + column) * channels];
                const bool grey = channels < 3;
                expected.insert(expected.end(), {pixel[0], pixel[grey ? 0 : 1], pixel[grey ? 0 : 2]});
                expected.push_back(channels % 2 == 0 ? pixel[channels - 1] : 255);
            }
        EXPECT_TRUE(std::vector<unsigned char>(decoded->rgba.get(), decoded->rgba.get() + expected.size()) == expected);
    }
}

// stb_image's settings stay as decodePicture found them: a picture that stb_image reads after
// it comes out as the file has it, the top row first.
TEST(Picture, LeavesTheDecoderReadingTheTopRowFirst)
{
    const std::string redAboveBlue = encoded(Format::png, 1, 2, 3, {255, 0, 0, 0, 0, 255});
    ASSERT_TRUE(decodePicture(redAboveBlue));
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(redAboveBlue.data()),
                              static_cast<int>(redAboveBlue.size()), &width, &height, &channels, 3),
        stbi_image_free);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(std::vector<unsigned char>(pixels.get(), pixels.get() + 6),
              (std::vector<unsigned char>{255, 0, 0, 0, 0, 255}))
        << "read bottom row first";
}

// A PGM or PPM cut short of its last sample is no picture (Debian 12's decoder made one of
// whatever its memory held).
TEST(Picture, NetpbmFileCutShortIsNoPicture)
{
    for (const int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        const std::vector<unsigned char> pixels = patternPixels(21, 10, channels);
        std::string eightBit = channels == 1 ? "P5\n21 10\n255\n" : "P6\n21 10\n255\n";
        eightBit.append(pixels.begin(), pixels.end());
        for (const std::string& whole : {eightBit, sixteenBitNetpbm(21, 10, channels, pixels)}) {
            EXPECT_TRUE(decodePicture(whole));
            EXPECT_FALSE(decodePicture(whole.substr(0, whole.size() - 1)));
        }
    }
}

// A PGM side as long as the decoder's longest, 2^24, is read: a row of that width, and a
// column of that height, each decode whole. (Without rows or columns the two releases'
// decoders refuse such a header in different words, so no committed seed holds one.)
TEST(Picture, NetpbmSidesAsLongAsTheDecodersLongestAreRead)
{
    constexpr int longest = 1 << 24;
    const std::string samples(longest, '\x40');
    for (const auto& [width, height] : {std::pair{longest, 1}, std::pair{1, longest}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::optional<Picture> picture =
            decodePicture("P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" + samples);
        if (!picture) FAIL() << "no picture";
        EXPECT_EQ(picture->width, width);
        EXPECT_EQ(picture->height, height);
    }
}

// At most the given number of pixels, and by default what fits in 256 MiB as RGBA: a BMP
// header of a few bytes that claims more is no picture, where the decoder would fill them
// all with nothing.
TEST(Picture, NoMorePixelsThanTheLimit)
{
    const std::string small = encoded(Format::png, 8, 6, 3, patternPixels(8, 6, 3));
    EXPECT_TRUE(decodePicture(small, 48));
    EXPECT_FALSE(decodePicture(small, 47));

    std::string bmp = encoded(Format::bmp, 1, 1, 3, {0, 0, 0});
    const auto put32 = [&bmp](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(value >> (8 * i));
    };
    put32(18, 8192);                                        // width
    put32(22, 8193);                                        // height
    ASSERT_GT(std::size_t{8192} * 8193, picturePixelLimit); // what the header claims is over the limit
    EXPECT_FALSE(decodePicture(bmp));
}

// A Radiance file cut anywhere short of its end is no picture; whole, it is one. Debian 12's
// decoder looped forever on most of these cuts.
TEST(Picture, RadianceFileCutShortIsNoPicture)
{
    for (const int width : {64, 4}) { // run-length coded scanlines; plain pixels
        SCOPED_TRACE(width);
        const std::string whole = encoded(Format::radiance, width, 8, 3, patternPixels(width, 8, 3));
        const std::optional<Picture> decoded = decodePicture(whole);
        if (!decoded) FAIL() << "no picture";
        EXPECT_EQ(decoded->width, width);
        EXPECT_EQ(decoded->height, 8);
        std::vector<std::size_t> cutsDecoded;
        for (std::size_t length = 0; length < whole.size(); ++length)
            if (decodePicture(whole.substr(0, length))) cutsDecoded.push_back(length);
        EXPECT_TRUE(cutsDecoded.empty()) << "cut to " << cutsDecoded.front() << " of " << whole.size() << " bytes, and "
                                         << cutsDecoded.size() - 1 << " other cuts, decoded";
    }
}

} // namespace
