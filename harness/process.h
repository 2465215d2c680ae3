// A child process started as a user would start the program (a working directory, an
// environment, perhaps another user or another standard output), its output captured, and
// what /proc tells of it.
#pragma once

#include "temp_dir.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// A user to run a child as when file modes must matter: root reads anything.
struct User {
    uid_t uid;
    gid_t gid;
};
// "nobody" when the tests run as root; nullopt otherwise (the tests are unprivileged already).
std::optional<User> unprivilegedUser();
// Makes a private directory of ours (a TempDir, the display's runtime dir) that user's own.
void handOver(const std::filesystem::path& dir, const User& user);
// unprivilegedUser(), each of `dirs` handed over to it first; nullopt, and nothing handed
// over, when the tests are unprivileged already.
std::optional<User> handOverToUnprivilegedUser(const std::vector<std::filesystem::path>& dirs);

// `environment` less every entry that starts with one of `prefixes` ("NAME=" for one
// variable, "MESA_" for a family of them).
std::vector<std::string> without(std::vector<std::string> environment, const std::vector<std::string>& prefixes);

// `environment` with `home` as HOME and none of the XDG homes that would lead elsewhere: a
// child's settings, caches and logs then stay in that folder, away from the user's.
std::vector<std::string> withHome(const std::vector<std::string>& environment, const std::filesystem::path& home);

// For a child just after fork, once it is the user it runs as (a change of user clears this):
// the child gets `signal` when the thread that forked it ends, with the process or alone, so
// that nothing a test started outlives a crashed or killed test. A child whose parent has
// already gone leaves at once.
void endWithParent(pid_t parent, int signal);

constexpr int discardedOutput = -3; // standard output to /dev/null
constexpr int captureOutput = -2;   // standard output to a file, read back with out()
constexpr int closedOutput = -1;    // the child starts with descriptor 1 closed
struct SpawnOptions {
    std::optional<User> user;           // drop to this user before the program starts, which runs a copy of it
    int standardOutput = captureOutput; // one of the three above, or a descriptor to hand over
    std::vector<std::string> arguments; // after the program's own name, which is argv[0]
    int standardError = captureOutput;  // captureOutput, or a descriptor to hand over
    // In bytes, for every file the child writes, as `ulimit -f` sets it. Initialised here, so
    // that a brace list of the members above does not leave it out (-Wmissing-field-initializers).
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
};

// A child process started in a given working directory and environment, its standard
// output and error going to files unless told otherwise. Killed if still running when this
// goes away, or when the thread that made it ends.
class Process {
public:
    Process(const std::filesystem::path& executable, const std::filesystem::path& workDir,
            const std::vector<std::string>& environment, const SpawnOptions& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return child; }
    // Taken just before the fork: what a time to some event in the child is counted from.
    std::chrono::steady_clock::time_point startedAt() const { return started; }
    // The exit status, or 128 + signal number if a signal ended it; nullopt on timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();
    std::string out() const;
    std::string err() const;

private:
    pid_t child = -1;
    std::chrono::steady_clock::time_point started;
    std::optional<int> status;
    TempDir capture{"capture-"};
};

// Read from /proc while the process lives (or is not yet reaped); nullopt once it is gone.
std::optional<long> peakResidentKiB(pid_t pid); // VmHWM
std::optional<double> cpuSeconds(pid_t pid);    // user + system time

// /proc/PID/stat: the command name, and the fields after it, so that fields[0] is the state
// (field 3 of proc(5)) and fields[1] the parent's pid; no fields once the process is gone.
struct ProcessStat {
    std::string name;
    std::vector<std::string> fields;
};
ProcessStat processStat(pid_t pid);

// The pid of every process /proc shows now, zombies among them.
std::vector<pid_t> processIds();

} // namespace harness
