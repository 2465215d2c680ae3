// Replays the fuzz target's seeds with their verdicts.
#include "seed_replay.h"

#include "verdicts.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// What the alarm prints after the seed's name, which is on its line already: the report ends
// the process.
const char hangReport[] = "no verdict after a minute\n";

// Runs inside a signal handler, so it keeps to write and _exit, which are async-signal-safe;
// stream output is not.
void reportHang(int /*signal*/)
{
    // The size less one leaves out the terminating null.
    const ssize_t written = write(STDOUT_FILENO, hangReport, sizeof hangReport - 1);
    _exit(written > 0 ? 1 : 2);
}

// A file that can't be opened gives an empty string, not an error.
std::string contentOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// Returns the number of failures, counting seeds and verdicts that lack their counterpart; an
// empty or unreadable verdict list returns 1 before any seed is run.
int replaySeeds(const fs::path& corpus, const fs::path& verdicts, std::ostream& out)
{
    std::map<std::string, std::string> expected;
    std::ifstream lines(verdicts);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        // The name ends at the first space and the rest is the verdict, so "a b c" maps "a" to "b
        // c". A later line for the same name replaces the earlier one.
        expected[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    if (expected.empty()) {
        out << "no verdicts in " << verdicts << "\n";
        return 1;
    }
    // The map sorts by name, so the report's order doesn't depend on the directory's.
    std::map<std::string, fs::path> seeds;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus))
        seeds[entry.path().filename()] = entry.path();

    // Each seed's name is on its line before it is replayed, so that a seed that ends the
    // process is named.
    signal(SIGALRM, reportHang);
    std::string failed;
    for (const auto& [name, path] : seeds) {
        // The flush matters because _exit leaves stream buffers unwritten.
        out << name << ": " << std::flush;
        const auto verdict = expected.find(name);
        if (verdict == expected.end()) {
            out << "a seed without a verdict in " << verdicts.filename() << std::endl;
            failed += " " + name;
            continue;
        }
        const std::string seed = contentOf(path);
        // The minute is per seed: it starts after the file is read and is cancelled once the
        // target returns.
        alarm(60);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
        alarm(0);
        if (lastVerdict() == verdict->second) {
            out << "as its verdict says" << std::endl;
        } else {
            out << lastVerdict() << ", where its verdict is: " << verdict->second << std::endl;
            failed += " " + name;
        }
    }
    signal(SIGALRM, SIG_DFL);
    for (const auto& [name, verdict] : expected)
        if (seeds.count(name) == 0) {
            out << name << ": a verdict without its seed in " << corpus << std::endl;
            failed += " " + name;
        }
    // Each failure added one space before its name, so " a b" counts as 2, given names without
    // spaces.
    const auto failures = static_cast<int>(std::count(failed.begin(), failed.end(), ' '));
    out << seeds.size() << " seeds replayed, " << failures << " failed" << (failed.empty() ? "" : ":") << failed
        << std::endl;
    return failures;
}
