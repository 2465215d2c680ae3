// The fuzz target's seeds (fuzz/corpus), each once through its entry point, here in the
// ordinary build with Debian's stb_image library: every guard of picture.cpp has seeds it
// turns away and seeds at its edge that it lets through, and each kind of picture the
// decoder reads has one, whose verdict (refused, and by what; or the picture's size and
// digest) fuzz/seed_verdicts.txt gives. The fuzz target also checks that decodePicture and
// stb_image agree on each. And the seeds and their verdicts are what make_fuzz_seeds writes.
#include "harness.h"
#include "seed_replay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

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

} // namespace
