// Replays the fuzz target's seeds with their verdicts, each seed in a child process.
#include "seed_replay.h"

#include "verdicts.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, not an error.
std::string contentOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The verdict on one seed, or, where there is none, why.
struct Replay {
    bool done;
    std::string said;
};

// The child: the entry point on the seed, then its verdict through `pipeEnd`. It ends with
// _exit, so that nothing the parent buffered or registered runs twice, and leaves no core
// file where it crashes: its line names the seed.
[[noreturn]] void replayHere(const std::string& seed, int pipeEnd)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    const std::string& verdict = lastVerdict();
    for (std::size_t sent = 0; sent < verdict.size();) {
        const ssize_t written = write(pipeEnd, verdict.data() + sent, verdict.size() - sent);
        if (written < 0 && errno != EINTR) _exit(3);
        if (written > 0) sent += static_cast<std::size_t>(written);
    }
    _exit(0);
}

// The seed through the entry point in a child process, so that a seed that crashes it or
// never ends ends only the child, and is named. The child works in a folder of its own,
// removed here however it ended, since one that crashes leaves its files behind.
Replay replayInChild(const std::string& seed, std::chrono::seconds timeLimit)
{
    std::string folder = (fs::current_path() / "replay-XXXXXX").string();
    if (!mkdtemp(folder.data())) return {false, std::string("no folder for the replay: ") + std::strerror(errno)};
    int ends[2];
    if (pipe(ends) != 0) {
        fs::remove(folder);
        return {false, std::string("no pipe for the replay: ") + std::strerror(errno)};
    }
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        fs::remove(folder);
        return {false, std::string("no child process for the replay: ") + std::strerror(errno)};
    }
    if (child == 0) {
        close(ends[0]);
        if (chdir(folder.c_str()) != 0) _exit(3);
        replayHere(seed, ends[1]);
    }
    close(ends[1]);
    std::string verdict;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    while (!ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd readable{ends[0], POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[256];
        const ssize_t got = read(ends[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
            ended = true;
        else
            verdict.append(chunk, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    if (!ended) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!ended) return {false, "no verdict after " + std::to_string(timeLimit.count()) + " s, the replay stopped"};
    if (WIFSIGNALED(status)) return {false, std::string("crashed the replay (") + strsignal(WTERMSIG(status)) + ")"};
    if (WEXITSTATUS(status) != 0)
        return {false, "ended the replay with status " + std::to_string(WEXITSTATUS(status)) + " before its verdict"};
    return {true, verdict};
}

} // namespace

int replaySeeds(const fs::path& corpus, const fs::path& verdicts, std::ostream& out, std::chrono::seconds timeLimit)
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
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus))
        seeds[entry.path().filename()] = entry.path();

    // Each seed's name is on its line before it is replayed, and the line flushed, which the
    // child then does not write again.
    std::string failed;
    for (const auto& [name, path] : seeds) {
        out << name << ": " << std::flush;
        const auto verdict = expected.find(name);
        if (verdict == expected.end()) {
            out << "a seed without a verdict in " << verdicts.filename() << std::endl;
            failed += " " + name;
            continue;
        }
        const Replay replay = replayInChild(contentOf(path), timeLimit);
        if (replay.done && replay.said == verdict->second) {
            out << "as its verdict says" << std::endl;
            continue;
        }
        out << replay.said << ", where its verdict is: " << verdict->second << std::endl;
        failed += " " + name;
    }
    for (const auto& [name, verdict] : expected)
        if (seeds.count(name) == 0) {
            out << name << ": a verdict without its seed in " << corpus << std::endl;
            failed += " " + name;
        }
    const auto failures = static_cast<int>(std::count(failed.begin(), failed.end(), ' '));
    out << seeds.size() << " seeds replayed, " << failures << " failed" << (failed.empty() ? "" : ":") << failed
        << std::endl;
    return failures;
}
