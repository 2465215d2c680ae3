// The seed replay's own verdicts, on small corpora through a stand-in for the fuzz target's
// entry point: a seed is its verdict, or one of the words below, which make the entry point
// crash, hang, or end the process as a sanitizer's report does. Each case is judged by every
// line the replay prints and by its count of failures.
#include "harness.h"
#include "seed_replay.h"
#include "verdicts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string verdict;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    verdict.assign(reinterpret_cast<const char*>(data), size);
    // A file of this process's own in the working directory while the input is tried, as the
    // fuzz target keeps the input's files there, removed unless the entry point never returns.
    const std::string input = "input-" + std::to_string(getpid());
    std::ofstream(input) << verdict;
    if (verdict == "crash") std::abort();
    if (verdict == "hang")
        for (;;) pause();
    if (verdict == "report") _exit(1);
    fs::remove(input);
    return 0;
}

const std::string& lastVerdict() { return verdict; }

namespace {

struct Case {
    const char* name;
    std::map<std::string, std::string> seeds; // by name, each with its content
    const char* verdicts;                     // seed_verdicts.txt
    const char* printed;                      // @CORPUS and @VERDICTS stand for the two paths, quoted
    int failures;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SeedReplay : public ::testing::TestWithParam<Case> {};

TEST_P(SeedReplay, NamesAndCountsEachSeedThatFails)
{
    const Case& c = GetParam();
    const harness::TempDir work;
    for (const auto& [name, content] : c.seeds) work.write("corpus/" + name, content);
    work.write("seed_verdicts.txt", c.verdicts);
    std::ostringstream printed;
    // Replayed from a folder of its own, which the replay must leave as it found it however
    // its seeds end.
    const harness::TempDir replayedFrom;
    const fs::path before = fs::current_path();
    fs::current_path(replayedFrom.path());
    const int failures =
        replaySeeds(work.path() / "corpus", work.path() / "seed_verdicts.txt", printed, std::chrono::seconds(2));
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(replayedFrom.path())) << "the replay left files where it ran";

    std::string wanted = c.printed;
    for (const char* file : {"corpus", "seed_verdicts.txt"}) {
        const std::string mark = file[0] == 'c' ? "@CORPUS" : "@VERDICTS";
        const std::string quoted = "\"" + (work.path() / file).string() + "\"";
        for (std::size_t at; (at = wanted.find(mark)) != std::string::npos;) wanted.replace(at, mark.size(), quoted);
    }
    EXPECT_EQ(printed.str(), wanted);
    EXPECT_EQ(failures, c.failures);
}

const Case cases[] = {
    {"EachAsItsVerdictSays",
     {{"bmp", "picture 1x1 00"}, {"pgm-cut-short", "refused: no pixels"}},
     "bmp picture 1x1 00\npgm-cut-short refused: no pixels\n",
     "bmp: as its verdict says\npgm-cut-short: as its verdict says\n2 seeds replayed, 0 failed\n",
     0},
    {"AStaleVerdict",
     {{"bmp", "picture 2x1 01"}, {"gif", "picture 1x1 00"}},
     "bmp picture 1x1 00\ngif picture 1x1 00\n",
     "bmp: picture 2x1 01, where its verdict is: picture 1x1 00\ngif: as its verdict says\n"
     "2 seeds replayed, 1 failed: bmp\n",
     1},
    {"ASeedWithoutAVerdict",
     {{"bmp", "picture 1x1 00"}, {"extra", "picture 1x1 00"}},
     "bmp picture 1x1 00\n",
     "bmp: as its verdict says\nextra: a seed without a verdict in \"seed_verdicts.txt\"\n"
     "2 seeds replayed, 1 failed: extra\n",
     1},
    {"AVerdictWithoutASeed",
     {{"bmp", "picture 1x1 00"}},
     "bmp picture 1x1 00\ngone picture 1x1 00\n",
     "bmp: as its verdict says\ngone: a verdict without its seed in @CORPUS\n1 seeds replayed, 1 failed: gone\n",
     1},
    {"ASeedThatCrashesTheReplay",
     {{"a-crash", "crash"}, {"bmp", "picture 1x1 00"}},
     "a-crash picture 1x1 00\nbmp picture 1x1 00\n",
     "a-crash: crashed the replay (Aborted), where its verdict is: picture 1x1 00\nbmp: as its verdict says\n"
     "2 seeds replayed, 1 failed: a-crash\n",
     1},
    {"ASeedThatEndsTheReplayWithAStatus",
     {{"a-report", "report"}, {"bmp", "picture 1x1 00"}},
     "a-report picture 1x1 00\nbmp picture 1x1 00\n",
     "a-report: ended the replay with status 1 before its verdict, where its verdict is: picture 1x1 00\n"
     "bmp: as its verdict says\n2 seeds replayed, 1 failed: a-report\n",
     1},
    {"ASeedThatHangsTheReplay",
     {{"a-hang", "hang"}, {"bmp", "picture 1x1 00"}},
     "a-hang picture 1x1 00\nbmp picture 1x1 00\n",
     "a-hang: no verdict after 2 s, the replay stopped, where its verdict is: picture 1x1 00\n"
     "bmp: as its verdict says\n2 seeds replayed, 1 failed: a-hang\n",
     1},
    {"NoVerdictsAtAll", {{"bmp", "picture 1x1 00"}}, "", "no verdicts in @VERDICTS\n", 1},
};

INSTANTIATE_TEST_SUITE_P(Corpora, SeedReplay, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
