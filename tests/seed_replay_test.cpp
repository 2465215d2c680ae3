// The fuzz target's seeds (fuzz/corpus), each once through its entry point, here in the
// ordinary build with Debian's stb_image library: every guard of picture.cpp has seeds it
// turns away and seeds at its edge that it lets through, and each kind of picture the
// decoder reads has one, whose verdict (refused, and by what; or the picture's size and
// digest) fuzz/seed_verdicts.txt gives. The fuzz target also checks that decodePicture and
// stb_image agree on each, and its check of the refusals fails on the seeds that decode. The
// replay as make fuzz runs it, with its status. And the seeds and their verdicts are what
// make_fuzz_seeds writes, which fails where it cannot write, and checks the verdicts it gives.
#include "expected_verdicts.h"
#include "harness.h"
#include "picture_files.h"
#include "refusal_check.h"
#include "seed_replay.h"
#include "verdicts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(FuzzSeeds, EachGivesItsVerdict)
{
    // The fuzz target makes its files in the working directory.
    const harness::TempDir work;
    const fs::path before = fs::current_path();
    fs::current_path(work.path());
    const fs::path fuzz = harness::sourceDir() / "fuzz";
    EXPECT_EQ(replaySeeds(fuzz / "corpus", fuzz / "seed_verdicts.txt", std::cout), 0);
    fs::current_path(before);
}

// The fuzz target's check of decodePicture's refusals fails as well as passes: no seed that
// decodes bears out any reason for turning it away, so that a guard that turned one of them
// away would fail the check itself, as it fails the seed's verdict.
TEST(FuzzSeeds, NoneThatDecodesBearsOutARefusal)
{
    const fs::path fuzz = harness::sourceDir() / "fuzz";
    std::istringstream lines(harness::readFile(fuzz / "seed_verdicts.txt"));
    int decoded = 0;
    for (std::string name, verdict; lines >> name && std::getline(lines >> std::ws, verdict);) {
        if (verdict.rfind("picture ", 0) != 0) continue;
        ++decoded;
        // The first byte picks the kind of file: a regular file holding the rest.
        const std::string file = harness::readFile(fuzz / "corpus" / name).substr(1);
        for (const Refusal refusal :
             {Refusal::noPicture, Refusal::noPixels, Refusal::tooManyPixels, Refusal::netpbmHeaderOrSamples,
              Refusal::jpegHuffmanTables, Refusal::radianceIncomplete})
            EXPECT_FALSE(refusalBorneOut(refusal, file, fuzzPixelLimit)) << name << ": " << refusalVerdict(refusal);
    }
    EXPECT_GT(decoded, 0) << "no seed decodes";
}

// The replay as make fuzz runs it, whose status stops make fuzz before the fuzzer: 0 when
// every seed gives its verdict, 1 when one does not (the first seed's verdict made stale
// here), 2 without both its arguments; its count of seeds and failures last.
TEST(FuzzSeeds, ReplayedAsMakeFuzzRunsThem)
{
    const fs::path fuzz = harness::sourceDir() / "fuzz";
    const harness::TempDir work;
    std::string verdicts = harness::readFile(fuzz / "seed_verdicts.txt");
    const std::string first = verdicts.substr(0, verdicts.find(' '));
    verdicts.replace(first.size() + 1, verdicts.find('\n') - first.size() - 1, "picture 1x1 0000000000000000");
    work.write("stale_verdicts.txt", verdicts);
    const auto seeds = std::to_string(std::distance(fs::directory_iterator(fuzz / "corpus"), fs::directory_iterator()));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string lastLine;
    };
    const Case cases[] = {
        {"every seed as its verdict says",
         {(fuzz / "corpus").string(), (fuzz / "seed_verdicts.txt").string()},
         0,
         seeds + " seeds replayed, 0 failed"},
        {"a stale verdict",
         {(fuzz / "corpus").string(), (work.path() / "stale_verdicts.txt").string()},
         1,
         seeds + " seeds replayed, 1 failed: " + first},
        {"the corpus alone", {(fuzz / "corpus").string()}, 2, "usage: replay_fuzz_seeds CORPUS VERDICTS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::SpawnOptions options;
        options.arguments = c.arguments;
        harness::Process replay(harness::programPath("replay_fuzz_seeds"), work.path(), {}, options);
        EXPECT_EQ(replay.wait(std::chrono::minutes(5)), c.status);
        const std::string out = replay.out();
        const std::size_t lastStart = out.rfind('\n', out.size() - 2) + 1;
        EXPECT_EQ(out.substr(lastStart), c.lastLine + "\n") << out;
        EXPECT_EQ(replay.err(), "");
    }
}

// Each file of a folder by name, with its content.
std::map<std::string, std::string> filesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = harness::readFile(entry.path());
    return files;
}

// The committed corpus and verdicts are what their maker writes now, byte for byte, with no
// seed missing and none more: a change to a picture writer that changes a seed shows here,
// and fuzz/CMakeLists.txt says how to write them anew.
TEST(FuzzSeeds, AreWhatTheirMakerWrites)
{
    const harness::TempDir out;
    const fs::path corpus = out.path() / "corpus";
    const fs::path verdicts = out.path() / "seed_verdicts.txt";
    fs::create_directory(corpus);
    const std::string command = "'" + harness::programPath("make_fuzz_seeds").string() + "' '" + corpus.string() +
                                "' '" + verdicts.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const fs::path fuzz = harness::sourceDir() / "fuzz";
    EXPECT_TRUE(harness::readFile(verdicts) == harness::readFile(fuzz / "seed_verdicts.txt"))
        << "fuzz/seed_verdicts.txt differs from make_fuzz_seeds' verdicts";
    const std::map<std::string, std::string> made = filesIn(corpus);
    const std::map<std::string, std::string> committed = filesIn(fuzz / "corpus");
    std::string differences;
    for (const auto& [name, content] : committed) {
        const auto seed = made.find(name);
        if (seed == made.end())
            differences += " " + name + " (not made)";
        else if (seed->second != content)
            differences += " " + name + " (made otherwise)";
    }
    for (const auto& [name, content] : made)
        if (committed.count(name) == 0) differences += " " + name + " (not committed)";
    EXPECT_EQ(differences, "") << "fuzz/corpus differs from make_fuzz_seeds' seeds";
}

// The maker's status where it cannot write a seed or the verdicts, named on standard output,
// and without both its arguments, with its usage.
TEST(FuzzSeeds, TheirMakerFailsWhereItCannotWrite)
{
    const harness::TempDir out;
    const std::string corpus = (out.path() / "corpus").string();
    const std::string gone = (out.path() / "gone").string();
    const std::string verdicts = (out.path() / "seed_verdicts.txt").string();
    fs::create_directory(corpus);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string printed;
    };
    const Case cases[] = {
        {"a corpus folder that is not there",
         {gone, verdicts},
         1,
         "make_fuzz_seeds: could not write " + gone + "/bmp-1\n"},
        {"verdicts in a folder", {corpus, corpus}, 1, "make_fuzz_seeds: could not write " + corpus + "\n"},
        {"the corpus alone", {corpus}, 2, "usage: make_fuzz_seeds CORPUS_DIRECTORY VERDICTS_FILE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::SpawnOptions options;
        options.arguments = c.arguments;
        harness::Process maker(harness::programPath("make_fuzz_seeds"), out.path(), {}, options);
        EXPECT_EQ(maker.wait(std::chrono::minutes(1)), c.status);
        EXPECT_EQ(maker.out(), c.printed);
    }
}

// A decoder's picture is a seed's verdict only where it lies near the pixels the file was
// made of: every sample within the largest error, above or below, and all of them within the
// mean error on average; and decoded whole.
TEST(FuzzSeeds, TheirMakerTakesOnlyAPictureNearItsPixels)
{
    constexpr int width = 4;
    constexpr int height = 3;
    const pictureFiles::Pixels pixels(std::size_t{width} * height * 4, 100);
    const std::string file = pictureFiles::encoded(pictureFiles::Format::png, width, height, 4, pixels);
    struct Case {
        const char* name;
        int firstSampleOff; // what the first sample the file was made of is off from the decoded one
        int everySampleOff;
        int pictureWidth;
        bool near;
    };
    const Case cases[] = {
        {"as decoded", 0, 0, width, true},
        {"one sample the largest error above", 3, 0, width, true},
        {"one sample a level more above", 4, 0, width, false},
        {"one sample a level more below", -4, 0, width, false},
        {"every sample a level off, over the mean", 0, 1, width, false},
        {"a column fewer than decoded", 0, 0, width - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pictureFiles::Pixels made(std::size_t{width} * height * 4);
        for (std::size_t i = 0; i < made.size(); ++i)
            made[i] = static_cast<unsigned char>(pixels[i] + c.everySampleOff + (i == 0 ? c.firstSampleOff : 0));
        made.resize(static_cast<std::size_t>(c.pictureWidth) * height * 4);
        // The verdict on what the decoder made of the file, or none where it is not near.
        const auto verdict = [&]() -> std::optional<std::string> {
            try {
                return nearly("seed", file, c.pictureWidth, height, made, 3, 0.5);
            } catch (const NotNearly&) {
                return std::nullopt;
            }
        };
        EXPECT_EQ(verdict(), c.near ? std::optional(exactly(width, height, pixels)) : std::nullopt);
    }
}

} // namespace
