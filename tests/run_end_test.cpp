// How a run of the harness ends, as a user meets it: finished, crashed, killed, interrupted
// with Ctrl-C, or started under a TMPDIR that names no usable folder. Afterwards nothing it
// started is running, its scratch folder is gone, and its X server's socket in /tmp too.
#include "harness.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace harness;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

enum class Tmpdir {
    ours,      // a folder of the test's, open for all
    missing,   // names no folder
    aFile,     // names a file
    empty,     // set, but to nothing
    readOnly,  // a folder of mode 555: unwritable unless we are root
    ownerOnly, // a folder of mode 700, as libpam-tmpdir gives each user: closed to nobody
};

enum class End {
    finish,           // busy_run ends the program with Escape and exits
    signalProcess,    // the signal to busy_run alone
    signalGroup,      // the signal to its process group, as Ctrl-C at a terminal sends it
    killWithGuardian, // SIGKILL to busy_run and to the guardian of its scratch folder
};

struct Case {
    const char* name;
    Tmpdir tmpdir;
    End end;
    int signal;
    int status; // busy_run's: 0, or 128 + the signal
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    {"Finishes", Tmpdir::ours, End::finish, 0, 0},
    {"FinishesWithTmpdirMissing", Tmpdir::missing, End::finish, 0, 0},
    {"FinishesWithTmpdirAFile", Tmpdir::aFile, End::finish, 0, 0},
    {"FinishesWithTmpdirEmpty", Tmpdir::empty, End::finish, 0, 0},
    {"FinishesWithTmpdirReadOnly", Tmpdir::readOnly, End::finish, 0, 0},
    {"FinishesWithTmpdirOwnerOnly", Tmpdir::ownerOnly, End::finish, 0, 0},
    {"KilledWithSigkill", Tmpdir::ours, End::signalProcess, SIGKILL, 128 + SIGKILL},
    // As a failed assertion or an uncaught exception ends it (a sanitizer would catch SIGSEGV).
    {"Crashes", Tmpdir::ours, End::signalProcess, SIGABRT, 128 + SIGABRT},
    {"Terminated", Tmpdir::ours, End::signalProcess, SIGTERM, 128 + SIGTERM},
    {"InterruptedLikeCtrlC", Tmpdir::ours, End::signalGroup, SIGINT, 128 + SIGINT},
    {"KilledWithItsGuardianThenNextRun", Tmpdir::ours, End::killWithGuardian, SIGKILL, 128 + SIGKILL},
};

// A process seen running, told apart from a later one that gets the same pid by its start time.
struct Seen {
    pid_t pid;
    std::string name;
    std::string startTime;
};

constexpr std::size_t startTimeField = 19; // field 22 of /proc/PID/stat

std::vector<Seen> descendants(pid_t ancestor)
{
    std::multimap<pid_t, Seen> byParent;
    for (const pid_t pid : processIds()) {
        const ProcessStat stat = processStat(pid);
        if (stat.fields.size() > startTimeField)
            byParent.emplace(std::stoi(stat.fields[1]), Seen{pid, stat.name, stat.fields[startTimeField]});
    }
    std::vector<Seen> found;
    for (std::vector<pid_t> parents{ancestor}; !parents.empty();) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [from, to] = byParent.equal_range(parent);
        for (auto child = from; child != to; ++child) {
            found.push_back(child->second);
            parents.push_back(child->second.pid);
        }
    }
    return found;
}

// Ended: no such process, a zombie that nobody reaped, or another process with the pid.
bool gone(const Seen& seen)
{
    const ProcessStat stat = processStat(seen.pid);
    return stat.fields.size() <= startTimeField || stat.fields[0] == "Z" ||
           stat.fields[startTimeField] != seen.startTime;
}

std::string namesOf(const std::vector<Seen>& processes)
{
    std::string names;
    for (const Seen& seen : processes) names += seen.name + " (" + std::to_string(seen.pid) + ") ";
    return names;
}

// The value of a "key value" line of busy_run's output.
std::string valueOf(const std::string& out, const std::string& key)
{
    const std::size_t at = out.find(key + " ");
    if (at == std::string::npos) return "";
    const std::size_t start = at + key.size() + 1;
    return out.substr(start, out.find('\n', start) - start);
}

// The inode of the X server's socket for a display; 0 when there is none.
ino_t socketInode(const std::string& display)
{
    struct stat status = {};
    return stat(serverSocket(display).c_str(), &status) == 0 ? status.st_ino : 0;
}

std::string tmpdirFor(Tmpdir kind, const TempDir& folder)
{
    const auto madeWithMode = [&folder](const char* name, fs::perms mode) {
        fs::create_directory(folder.path() / name);
        fs::permissions(folder.path() / name, mode);
        return (folder.path() / name).string();
    };
    switch (kind) {
    case Tmpdir::ours: return folder.path().string();
    case Tmpdir::missing: return (folder.path() / "missing").string();
    case Tmpdir::aFile: folder.write("file", ""); return (folder.path() / "file").string();
    case Tmpdir::empty: return "";
    case Tmpdir::readOnly: return madeWithMode("read-only", readOnlyForAll);
    case Tmpdir::ownerOnly: return madeWithMode("owner-only", fs::perms::owner_all);
    }
    return "";
}

// The environment of a run without a display, with the given TMPDIR.
std::vector<std::string> environmentWithTmpdir(const std::string& tmpdir)
{
    std::vector<std::string> environment = without(programEnvironment(nullptr, Driver::noDisplay), {"TMPDIR="});
    environment.push_back("TMPDIR=" + tmpdir);
    return environment;
}

// busy_run, started in `home` under the given TMPDIR.
class BusyRun {
public:
    BusyRun(const TempDir& home, const std::string& tmpdir)
        : process(programPath("busy_run"), home.path(), environmentWithTmpdir(tmpdir))
    {
    }

    // True once it says it is ready (its program has drawn), false if it ended first.
    bool ready()
    {
        waitUntil(120s, 50ms,
                  [this] { return process.out().find("ready\n") != std::string::npos || !process.running(); });
        return process.out().find("ready\n") != std::string::npos;
    }

    Process process;
};

class RunEnd : public ::testing::TestWithParam<Case> {};

TEST_P(RunEnd, LeavesNothingRunningAndNoFolder)
{
    const Case& c = GetParam();
    const TempDir home;
    const TempDir tmp;
    // When we are root, a TMPDIR for scratch must be one that user nobody can reach.
    fs::permissions(tmp.path(), openForAll);
    const std::string tmpdir = tmpdirFor(c.tmpdir, tmp);

    BusyRun run(home, tmpdir);
    ASSERT_TRUE(run.ready()) << run.process.out() << run.process.err();
    const fs::path scratch = valueOf(run.process.out(), "scratch");
    // In the TMPDIR it was given, not in this process's own: else the check that nothing is left
    // in TMPDIR would look at a folder the run never used.
    if (c.tmpdir == Tmpdir::ours) {
        ASSERT_EQ(scratch.parent_path(), tmp.path());
    }
    const std::string display = valueOf(run.process.out(), "display");
    const std::vector<Seen> started = descendants(run.process.pid());
    const auto named = [&started](const std::string& name) {
        return std::find_if(started.begin(), started.end(), [&name](const Seen& seen) { return seen.name == name; });
    };
    // The display, the program, the helper, and the scratch folder's guardian (a shell).
    for (const char* name : {"Xvfb", "cube_scene", "sleep", "sh"})
        ASSERT_NE(named(name), started.end()) << name << " is not among " << namesOf(started);
    ASSERT_TRUE(fs::is_directory(scratch)) << scratch;
    const ino_t serverSocket = socketInode(display);
    ASSERT_NE(serverSocket, 0u) << display;

    switch (c.end) {
    case End::finish: home.write("finish", ""); break;
    case End::signalProcess: kill(run.process.pid(), c.signal); break;
    case End::signalGroup: kill(-run.process.pid(), c.signal); break;
    case End::killWithGuardian:
        // The guardian first: once busy_run has gone it would start to clean up.
        kill(named("sh")->pid, SIGKILL);
        kill(run.process.pid(), SIGKILL);
        break;
    }
    EXPECT_EQ(run.process.wait(120s), c.status) << run.process.out() << run.process.err();
    std::vector<Seen> running;
    waitUntil(60s, 50ms, [&] {
        running.clear();
        std::copy_if(started.begin(), started.end(), std::back_inserter(running),
                     [](const Seen& seen) { return !gone(seen); });
        return running.empty();
    });
    EXPECT_EQ(namesOf(running), "") << "still running";

    // The server's socket, unless another server has made one for the display number since.
    EXPECT_TRUE(waitUntil(60s, 50ms, [&] { return socketInode(display) != serverSocket; })) << display;
    if (c.end == End::killWithGuardian) {
        // Nothing was left to clean up; the next run in the same TMPDIR does.
        EXPECT_TRUE(fs::is_directory(scratch)) << scratch;
        const TempDir nextHome;
        BusyRun next(nextHome, tmpdir);
        ASSERT_TRUE(next.ready()) << next.process.out() << next.process.err();
        nextHome.write("finish", "");
        EXPECT_EQ(next.process.wait(120s), 0) << next.process.out();
        EXPECT_FALSE(fs::exists(scratch)) << scratch;
    } else {
        EXPECT_TRUE(waitUntil(60s, 50ms, [&scratch] { return !fs::exists(scratch); })) << scratch;
    }
    if (c.tmpdir == Tmpdir::ours) {
        EXPECT_TRUE(fs::is_empty(tmp.path())) << "left in TMPDIR";
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, RunEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
