// The real cube_scene in a window on a private display: what its screenshot shows with the
// committed texture and with other "test.png" files in its working directory, what it
// prints, and how it ends. Also that the committed texture is the generator's output.
#include "camera.h"
#include "data_files.h"
#include "harness.h"
#include "picture_files.h"
#include "pixel_colours.h"
#include "running_program.h"
#include "scene_view.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace harness;
using namespace pictureFiles;
using namespace sceneView;
using namespace testSupport;
using namespace std::chrono_literals;

namespace {

// Pixels whose content does not depend on where the light is, over a grid of the window
// and at each cube's centre; worked out once, the ray casting takes a moment.
struct StablePixel {
    Pixel pixel;
    int seen;
};

const std::vector<StablePixel>& stablePixels()
{
    static const std::vector<StablePixel> pixels = [] {
        std::vector<StablePixel> found;
        std::vector<Pixel> candidates = grid(16, 9);
        for (const glm::vec3& position : expectedPositions) candidates.push_back(projectInView(position));
        for (const Pixel p : candidates) {
            const int seen = seenAtAnyTime(p);
            if (seen != unclear) found.push_back({p, seen});
        }
        return found;
    }();
    return pixels;
}

// Cube 0's +z face near its centre, one point in each quadrant of the image (top left,
// top right, bottom left, bottom right); close together so that they share nearly the
// same light, and mirror images across y = 0, the plane the light circles in, so that
// each upper point is lit exactly as the one below it.
std::array<Pixel, 4> facePoints()
{
    constexpr double d = 0.05;
    return {onFrontFace(-d, d), onFrontFace(d, d), onFrontFace(-d, -d), onFrontFace(d, -d)};
}

class CubeScene : public ::testing::Test, public RunningProgram {
protected:
    // Starts cube_scene with Mesa reporting every GL error on standard error, and waits
    // until its window shows a drawn frame.
    Window start() { return RunningProgram::start("cube_scene", {"MESA_DEBUG=1"}, {}, FirstFrame::drawn); }

    // A screenshot in which the marker covers none of cube 0's face points. The light
    // turns once in 2 pi seconds and is in front of the face centre for a sixth of that.
    // A capture can catch a presentation half done, so one is taken only when the pixels
    // whose object never changes are black or not just as in the capture before it.
    Image captureFaceClear(Window window)
    {
        Image previous;
        for (int attempt = 0; attempt < 40; ++attempt) {
            Image image = capture(display.connection(), window);
            bool accepted = !previous.rgb.empty();
            for (const Pixel p : facePoints()) accepted = accepted && !isMarkerWhite(image.at(p.column, p.row));
            for (const StablePixel& s : stablePixels())
                accepted = accepted && isBlack(image.at(s.pixel.column, s.pixel.row)) ==
                                           isBlack(previous.at(s.pixel.column, s.pixel.row));
            if (accepted) return image;
            previous = std::move(image);
            std::this_thread::sleep_for(200ms);
        }
        ADD_FAILURE() << "no settled screenshot with cube 0's face clear of the marker";
        return previous;
    }

    // The same, with `pixels` of a cube showing it: neither the marker, which near the eye's
    // side of its circle hides much of the window (the far cubes included) for about a
    // quarter turn, nor the black of a presentation half done.
    Image captureShowing(Window window, const std::vector<Pixel>& pixels)
    {
        Image image;
        for (int attempt = 0; attempt < 20; ++attempt) {
            image = captureFaceClear(window);
            if (std::none_of(pixels.begin(), pixels.end(), [&image](Pixel p) {
                    const Rgb c = image.at(p.column, p.row);
                    return isMarkerWhite(c) || isBlack(c);
                }))
                return image;
            std::this_thread::sleep_for(300ms);
        }
        ADD_FAILURE() << "no screenshot in which the pixels judged show their cube";
        return image;
    }
};

// What the texture makes of the cubes under white light: colours, or greys only.
enum class Surface { coloured, grey };

// The light-independent pixels: black background and lit cubes, either clearly coloured at
// their centres or grey all over.
void expectStablePixels(const Image& image, Surface surface)
{
    int cubes = 0;
    int backgrounds = 0;
    for (const StablePixel& s : stablePixels()) {
        const Rgb c = image.at(s.pixel.column, s.pixel.row);
        if (s.seen == background) {
            ++backgrounds;
            EXPECT_TRUE(isBlack(c)) << "background " << describe(s.pixel, c);
            continue;
        }
        ASSERT_NE(s.seen, marker); // the marker moves, so it is never stable
        ++cubes;
        EXPECT_FALSE(isBlack(c)) << "cube " << s.seen << " " << describe(s.pixel, c);
        EXPECT_FALSE(isMarkerWhite(c)) << "cube " << s.seen << " " << describe(s.pixel, c);
        if (surface == Surface::grey) {
            EXPECT_LE(spread(c), 3) << "cube " << s.seen << " " << describe(s.pixel, c);
        }
    }
    // The four corners of the window and most of the cubes are among them.
    EXPECT_GT(backgrounds, 20);
    EXPECT_GT(cubes, 10);
    for (const Pixel corner :
         {Pixel{0, 0}, Pixel{windowWidth - 1, 0}, Pixel{0, windowHeight - 1}, Pixel{windowWidth - 1, windowHeight - 1}})
        EXPECT_TRUE(isBlack(image.at(corner.column, corner.row)))
            << describe(corner, image.at(corner.column, corner.row));
    if (surface == Surface::grey) return;
    int centres = 0;
    for (std::size_t i = 0; i < expectedPositions.size(); ++i) {
        const Pixel centre = projectInView(expectedPositions[i]);
        for (const StablePixel& s : stablePixels()) {
            if (s.pixel.column != centre.column || s.pixel.row != centre.row || s.seen != static_cast<int>(i)) continue;
            ++centres;
            EXPECT_GE(spread(image.at(centre.column, centre.row)), 12)
                << "cube " << i << " " << describe(centre, image.at(centre.column, centre.row));
        }
    }
    EXPECT_GE(centres, 3);
}

TEST_F(CubeScene, ShowsTheCubesPrintsNothingAndEscapeEndsIt)
{
    const Window window = start();
    ASSERT_NE(window, noWindow);
    const Image image = captureFaceClear(window);
    expectStablePixels(image, Surface::coloured);
    for (const Pixel p : facePoints())
        EXPECT_GE(spread(image.at(p.column, p.row)), 12) << describe(p, image.at(p.column, p.row));
    keepIfFailed(image);
    expectCleanEscape(window);
    EXPECT_EQ(process().out(), "");
}

// --- Other "test.png" files ---------------------------------------------------------

// A test image: one value per quadrant, top left, top right, bottom left, bottom right,
// each value `channels` samples wide.
constexpr int imageSize = 128;
using Quadrants = std::array<std::array<std::uint16_t, 4>, 4>;

std::vector<std::uint16_t> quadrantSamples(const Quadrants& quadrants, int channels)
{
    std::vector<std::uint16_t> samples;
    for (int row = 0; row < imageSize; ++row)
        for (int column = 0; column < imageSize; ++column) {
            const auto& value = quadrants[(row >= imageSize / 2) * 2 + (column >= imageSize / 2)];
            samples.insert(samples.end(), value.begin(), value.begin() + channels);
        }
    return samples;
}

std::string eightBitPng(const Quadrants& quadrants, int channels)
{
    const std::vector<std::uint16_t> samples = quadrantSamples(quadrants, channels);
    return encoded(Format::png, imageSize, imageSize, channels,
                   std::vector<unsigned char>(samples.begin(), samples.end()));
}

// An RGB PNG with 16 bits per sample, which stb_image_write cannot make: unfiltered rows,
// each sample big-endian.
std::string sixteenBitPng(const Quadrants& quadrants)
{
    std::string rows;
    const std::vector<std::uint16_t> samples = quadrantSamples(quadrants, 3);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i % (static_cast<std::size_t>(imageSize) * 3) == 0) rows += '\0'; // filter type: none
        rows += {static_cast<char>(samples[i] >> 8), static_cast<char>(samples[i] & 0xff)};
    }
    return handMadePng(imageSize, imageSize, 16, 2, "", rows);
}

// Red, green, blue and yellow quadrants, in 8 and in 16 bits per sample.
constexpr Quadrants colours8 = {{{200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {200, 200, 30, 255}}};
constexpr Quadrants colours16 = {{{0xc8c8, 0x1e1e, 0x1e1e, 0},
                                  {0x1e1e, 0xc8c8, 0x1e1e, 0},
                                  {0x1e1e, 0x1e1e, 0xc8c8, 0},
                                  {0xc8c8, 0xc8c8, 0x1e1e, 0}}};
// Greys (with an alpha the frame ignores) chosen so that every mirror or quarter turn of
// the image changes the signs or the ratio of the two vertical steps checked below.
constexpr Quadrants greys = {{{190, 200}, {100, 200}, {20, 200}, {140, 200}}};

// A 256 x 256 checkerboard of single dark and light grey texels: cube 1, the farthest,
// shows some five texels to a pixel. Even lit head-on its light grey stays short of the
// marker's white.
std::string checkerboardPng()
{
    constexpr int size = 256;
    std::vector<unsigned char> texels(static_cast<std::size_t>(size) * size);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            texels[static_cast<std::size_t>(row) * size + column] = (row + column) % 2 ? 170 : 20;
    return encoded(Format::png, size, size, 1, texels);
}

// The pixels of cube 1's largest face in view, clear of its outline; the light hardly
// changes across them, the light's circle being far away.
const std::vector<Pixel>& farFacePixels()
{
    static const std::vector<Pixel> pixels = [] {
        const ExpectedFrame frame(0.0);
        const Pixel centre = projectInView(expectedPositions[1]);
        std::vector<std::vector<Pixel>> faces; // the pixels of each face, by its normal
        std::vector<glm::dvec3> normals;
        for (int dy = -40; dy <= 40; dy += 2)
            for (int dx = -40; dx <= 40; dx += 2) {
                const Pixel p{centre.column + dx, centre.row + dy};
                const std::optional<FaceHit> hit = frame.faceAt(p);
                if (!hit || hit->seen != 1) continue;
                std::size_t face = 0;
                while (face < normals.size() && glm::dot(normals[face], hit->normal) < 0.999) ++face;
                if (face == normals.size()) {
                    normals.push_back(hit->normal);
                    faces.emplace_back();
                }
                faces[face].push_back(p);
            }
        std::vector<Pixel> largest;
        for (const std::vector<Pixel>& face : faces)
            if (face.size() > largest.size()) largest = face;
        return largest;
    }();
    return pixels;
}

enum class Shows { blackTexel, colours, greys, fineDetail };

struct TextureCase {
    const char* name;
    std::string (*content)(); // nullptr: no file at all
    Shows shows;
};

std::string realPng() { return readFile(sourceDir() / textureFile); }

const TextureCase textureCases[] = {
    {"Missing", nullptr, Shows::blackTexel},
    {"Text", [] { return std::string("this is not an image\n"); }, Shows::blackTexel},
    {"Truncated", [] { return realPng().substr(0, 300); }, Shows::blackTexel},
    {"Empty", [] { return std::string(); }, Shows::blackTexel},
    {"Grey", [] { return eightBitPng(greys, 1); }, Shows::greys},
    {"GreyAlpha", [] { return eightBitPng(greys, 2); }, Shows::greys},
    {"Rgb", [] { return eightBitPng(colours8, 3); }, Shows::colours},
    {"Rgb16", [] { return sixteenBitPng(colours16); }, Shows::colours},
    {"Checkerboard", checkerboardPng, Shows::fineDetail},
};

// Test names and failure messages show the case's name.
void PrintTo(const TextureCase& texture, std::ostream* out) { *out << texture.name; }

class TextureFile : public CubeScene, public ::testing::WithParamInterface<TextureCase> {};

TEST_P(TextureFile, ShowsOnCubeZerosFrontFace)
{
    const TextureCase& texture = GetParam();
    if (texture.content)
        work.write(textureFile, texture.content());
    else
        work.remove(textureFile);

    const Window window = start();
    ASSERT_NE(window, noWindow);
    EXPECT_TRUE(framesGoOn(display.connection(), window)) << "frames stopped";
    const Image image =
        texture.shows == Shows::fineDetail ? captureShowing(window, farFacePixels()) : captureFaceClear(window);
    std::array<Rgb, 4> face;
    std::string seen;
    for (std::size_t i = 0; i < face.size(); ++i) {
        const Pixel p = facePoints()[i];
        face[i] = image.at(p.column, p.row);
        seen += describe(p, face[i]) + " ";
    }
    const auto& [tl, tr, bl, br] = face;

    switch (texture.shows) {
    case Shows::blackTexel:
        expectStablePixels(image, Surface::grey);
        for (const Rgb& c : face) {
            EXPECT_FALSE(isBlack(c)) << seen;
            EXPECT_LE(spread(c), 3) << seen;
        }
        break;
    case Shows::colours:
        expectStablePixels(image, Surface::coloured);
        EXPECT_EQ(std::string({hue(tl), hue(tr), hue(bl), hue(br)}), "rgby") << seen;
        break;
    case Shows::greys: {
        expectStablePixels(image, Surface::grey);
        for (const Rgb& c : face) EXPECT_LE(spread(c), 3) << seen;
        // Each step is the light's factor times the difference of the two greys, 170
        // on the left and 40 on the right; the factor is nearly the same on both sides.
        const double left = tl.g - bl.g;
        const double right = br.g - tr.g;
        EXPECT_GT(left, 0) << seen;
        EXPECT_GT(right, 0) << seen;
        EXPECT_GT(left, 2.5 * right) << seen;
        EXPECT_LT(left, 9.0 * right) << seen;
        break;
    }
    case Shows::fineDetail: {
        expectStablePixels(image, Surface::grey);
        // Sampled linearly from the full-size image, each far pixel blends the four texels
        // about its point, dark and light in parts that vary from pixel to pixel: most land
        // well between the face's darkest and lightest. Taken from the nearest texel alone,
        // each pixel is one of the two greys.
        ASSERT_GE(farFacePixels().size(), 100u);
        std::vector<int> levels;
        for (const Pixel p : farFacePixels()) levels.push_back(image.at(p.column, p.row).g);
        const int darkest = *std::min_element(levels.begin(), levels.end());
        const int lightest = *std::max_element(levels.begin(), levels.end());
        EXPECT_GT(lightest, darkest * 3 / 2) << "the texels do not show";
        const int quarter = (lightest - darkest) / 4;
        const auto between = std::count_if(levels.begin(), levels.end(), [&](int level) {
            return level > darkest + quarter && level < lightest - quarter;
        });
        EXPECT_GE(between, static_cast<std::ptrdiff_t>(levels.size() / 3))
            << "of " << levels.size() << " pixels of cube 1, from " << darkest << " to " << lightest;
        break;
    }
    }
    keepIfFailed(image);
    expectCleanEscape(window);
    EXPECT_EQ(process().out(), texture.shows == Shows::blackTexel ? "failed to load test.png\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Variants, TextureFile, ::testing::ValuesIn(textureCases),
                         [](const ::testing::TestParamInfo<TextureCase>& info) {
                             return std::string(info.param.name);
                         });

// --- The committed texture ------------------------------------------------------------

TEST(CommittedTexture, IsWhatTheGeneratorWritesWithFourDistinctCorners)
{
    const TempDir out;
    const std::filesystem::path made = out.path() / "made.png";
    const std::string command = "'" + programPath("make_test_png").string() + "' '" + made.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string committed = realPng();
    EXPECT_TRUE(readFile(made) == committed) << "test.png differs from make_test_png's output";

    const auto* bytes = reinterpret_cast<const stbi_uc*>(committed.data());
    const int length = static_cast<int>(committed.size());
    EXPECT_FALSE(stbi_is_16_bit_from_memory(bytes, length));
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 256);
    // Corner colours, read top-down: red, green, blue, yellow, each far from the others.
    std::array<Rgb, 4> corners;
    const int at[4][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (int i = 0; i < 4; ++i) {
        const stbi_uc* p = pixels + static_cast<std::ptrdiff_t>(at[i][1] * w + at[i][0]) * 4;
        corners[i] = {p[0], p[1], p[2]};
        EXPECT_EQ(p[3], 255);
    }
    stbi_image_free(pixels);
    EXPECT_EQ(std::string({hue(corners[0]), hue(corners[1]), hue(corners[2]), hue(corners[3])}), "rgby");
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const int distance = std::abs(corners[i].r - corners[j].r) + std::abs(corners[i].g - corners[j].g) +
                                 std::abs(corners[i].b - corners[j].b);
            EXPECT_GE(distance, 150) << "corners " << i << " and " << j;
        }
}

} // namespace
