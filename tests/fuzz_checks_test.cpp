// The fuzz target's checks of decodePicture (fuzz/data_files_fuzz.cpp), failing as well as
// passing: its real entry point, given a committed seed, with a stand-in here for the picture
// decoder (linked in place of picture.cpp) that goes wrong in each way those checks are there
// to catch. Each ends the run, saying what went wrong; going right, the seed's verdict.
#include "harness.h"
#include "picture.h"
#include "verdicts.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// How the stand-in goes wrong, if it does.
enum class Fault {
    none,
    columnFewer,
    noPicture,
    pictureOfNothing,
    refusedAsTooLarge,
    refusedAsWithoutPixels,
    decodedThoughRefused
};
Fault fault = Fault::none;

} // namespace

// The test's seeds are no PGM or PPM.
bool isNetpbm(std::string_view) { return false; }

Refusal refusalBeforeDecoding(const std::string&, std::size_t)
{
    switch (fault) {
    case Fault::refusedAsTooLarge:
    case Fault::decodedThoughRefused: return Refusal::tooManyPixels;
    case Fault::refusedAsWithoutPixels: return Refusal::noPixels;
    default: return Refusal::none;
    }
}

// stb_image's picture as decodePicture gives it, the bottom row first, unless `fault` says otherwise.
std::optional<Picture> decodePicture(const std::string& file, std::size_t)
{
    if (fault == Fault::noPicture || fault == Fault::refusedAsTooLarge || fault == Fault::refusedAsWithoutPixels)
        return std::nullopt;
    if (fault == Fault::pictureOfNothing)
        return Picture{1, 1, {static_cast<unsigned char*>(std::calloc(4, 1)), std::free}};
    Picture picture{0, 0, {nullptr, stbi_image_free}};
    int channels = 0;
    stbi_set_flip_vertically_on_load(1);
    picture.rgba.reset(stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()),
                                             static_cast<int>(file.size()), &picture.width, &picture.height, &channels,
                                             4));
    stbi_set_flip_vertically_on_load(0);
    if (!picture.rgba) return std::nullopt;
    if (fault == Fault::columnFewer) --picture.width;
    return picture;
}

namespace {

struct Case {
    const char* name;
    const char* seed; // of fuzz/corpus
    Fault fault;
    const char* report; // what the run ends with on standard error; nullptr: it gives the seed's verdict
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FuzzChecks : public ::testing::TestWithParam<Case> {};

TEST_P(FuzzChecks, EndTheRunWhereTheDecoderGoesWrong)
{
    const Case& c = GetParam();
    const fs::path fuzz = harness::sourceDir() / "fuzz";
    const std::string seed = harness::readFile(fuzz / "corpus" / c.seed);
    const std::string verdicts = "\n" + harness::readFile(fuzz / "seed_verdicts.txt");
    const std::string line = "\n" + std::string(c.seed) + " ";
    const std::size_t start = verdicts.find(line) + line.size();
    const std::string verdict = verdicts.substr(start, verdicts.find('\n', start) - start);
    // The fuzz target makes its files in the working directory; one that ends the run leaves them.
    const harness::TempDir work;
    const fs::path before = fs::current_path();
    fs::current_path(work.path());
    fault = c.fault;
    const auto run = [&seed] {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    };
    if (c.report) {
        EXPECT_DEATH(run(), std::string("data_files_fuzz: ") + c.report);
    } else {
        run();
        EXPECT_EQ(lastVerdict(), verdict);
    }
    fs::current_path(before);
}

const Case cases[] = {
    {"AsStbImageDecodesIt", "png-rgb-8", Fault::none, nullptr},
    {"NoneWhereStbImageFindsNone", "not-a-picture", Fault::none, nullptr},
    {"AColumnFewer", "png-rgb-8", Fault::columnFewer, "decodePicture and stb_image disagree"},
    {"NoPicture", "png-rgb-8", Fault::noPicture, "decodePicture and stb_image disagree"},
    {"APictureOfNothing", "not-a-picture", Fault::pictureOfNothing, "decodePicture and stb_image disagree"},
    {"RefusedAsWithoutPixels", "png-rgb-8", Fault::refusedAsWithoutPixels, "decodePicture and stb_image disagree"},
    {"RefusedAsTooLarge", "png-rgb-8", Fault::refusedAsTooLarge,
     "refused: more pixels than the limit, which stb_image does not bear out"},
    {"DecodedThoughRefused", "png-rgb-8", Fault::decodedThoughRefused, "a file turned away before decoding decoded"},
};

INSTANTIATE_TEST_SUITE_P(Decoders, FuzzChecks, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
