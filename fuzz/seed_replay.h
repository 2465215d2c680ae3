// The fuzz target's seeds, each once through its entry point, judged by the verdicts that
// make_seeds wrote beside them.
#pragma once

#include <filesystem>
#include <ostream>

// Gives each seed of `corpus` to LLVMFuzzerTestOneInput in turn, compares its verdict on the
// seed's picture with the seed's line in `verdicts` ("NAME VERDICT"), and says on `out` how
// each went. A seed that takes longer than a minute ends the process, saying so. Returns how
// many seeds differ, have no line, or are missing for a line.
int replaySeeds(const std::filesystem::path& corpus, const std::filesystem::path& verdicts, std::ostream& out);
