// The fuzz target's seeds, each once through its entry point, judged by the verdicts that
// make_seeds wrote beside them.
#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>

// Gives each seed of `corpus` to LLVMFuzzerTestOneInput (verdicts.h) in a child process of
// its own, compares its verdict on the seed's picture with the seed's line in `verdicts`
// ("NAME VERDICT"), and says on `out` how each went. A seed that crashes the child, or gives
// no verdict within `timeLimit` (the child is then killed), is named as one that fails, and
// the replay goes on with the next. Returns how many seeds differ, have no line, crash or
// hang, or are missing for a line. The entry point is the one the program links: the fuzz
// target's, or a test's stand-in.
int replaySeeds(const std::filesystem::path& corpus, const std::filesystem::path& verdicts, std::ostream& out,
                std::chrono::seconds timeLimit = std::chrono::seconds(60));
