// Replays the fuzz target's seeds with their verdicts.
#include "seed_replay.h"

#include "verdicts.h"

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// What the alarm prints: the seed in hand.
char hangReport[512];

void reportHang(int /*signal*/)
{
    const ssize_t written = write(STDOUT_FILENO, hangReport, std::strlen(hangReport));
    _exit(written > 0 ? 1 : 2);
}

std::string contentOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

int replaySeeds(const fs::path& corpus, const fs::path& verdicts, std::ostream& out)
{
    std::map<std::string, std::string> expected;
    std::ifstream lines(verdicts);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        expected[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    if (expected.empty()) {
        out << "no verdicts in " << verdicts << "\n";
        return 1;
    }
    std::map<std::string, fs::path> seeds;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) seeds[entry.path().filename()] = entry.path();

    constexpr unsigned secondsPerSeed = 60;
    signal(SIGALRM, reportHang);
    int failures = 0;
    for (const auto& [name, path] : seeds) {
        const auto verdict = expected.find(name);
        if (verdict == expected.end()) {
            out << name << ": a seed without a verdict in " << verdicts.filename() << "\n";
            ++failures;
            continue;
        }
        const std::string seed = contentOf(path);
        std::snprintf(hangReport, sizeof hangReport, "%s: no verdict after %u s\n", name.c_str(), secondsPerSeed);
        alarm(secondsPerSeed);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
        alarm(0);
        if (lastVerdict() != verdict->second) {
            out << name << ": " << lastVerdict() << ", where its verdict is: " << verdict->second << "\n";
            ++failures;
        }
    }
    signal(SIGALRM, SIG_DFL);
    for (const auto& [name, verdict] : expected)
        if (seeds.count(name) == 0) {
            out << name << ": a verdict without its seed in " << corpus << "\n";
            ++failures;
        }
    out << seeds.size() << " seeds replayed, " << failures << " failed\n";
    return failures;
}
