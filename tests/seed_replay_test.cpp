// The fuzz target's seeds (fuzz/corpus), each once through its entry point, here in the
// ordinary build with Debian's stb_image library: every guard of picture.cpp has seeds it
// turns away and seeds at its edge that it lets through, and each kind of picture the
// decoder reads has one, whose verdict (refused, and by what; or the picture's size and
// digest) fuzz/seed_verdicts.txt gives. The fuzz target also checks that decodePicture and
// stb_image agree on each.
#include "harness.h"
#include "seed_replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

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

} // namespace
