// fork and exec of a program under test, as another user if asked, and its /proc figures.
#include "process.h"

#include "file_modes.h"
#include "wait.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace harness {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Starts a program under test in a child process, collects its output and exit status, and reads
// figures about processes from /proc. The constructor prepares paths, arguments and environment
// and then forks; the child redirects its streams, applies the limit, changes user and executes
// the program, while the parent keeps the pid. Waiting reaps the child once and stores its status,
// by which the destructor tells whether there is still a child to kill. The helper that picks
// another user finds one only under root, so otherwise no folder is handed over through it.
std::optional<User> unprivilegedUser()
{
    if (geteuid() != 0) return std::nullopt;
    // cppcheck-suppress getpwnamCalled ; the tests look the user up from one thread only
    const passwd* entry = getpwnam("nobody");
    if (!entry) throw std::runtime_error("no user nobody");
    return User{entry->pw_uid, entry->pw_gid};
}

void handOver(const fs::path& dir, const User& user)
{
    if (chown(dir.c_str(), user.uid, user.gid) != 0)
        throw std::runtime_error("cannot hand over " + dir.string() + ": " + std::strerror(errno));
}

std::optional<User> handOverToUnprivilegedUser(const std::vector<fs::path>& dirs)
{
    const std::optional<User> user = unprivilegedUser();
    if (user)
        for (const fs::path& dir : dirs) handOver(dir, *user);
    return user;
}

// Entries are matched by how they begin: "HOME=" removes that one variable, "MESA_" every variable
// whose name starts so.
std::vector<std::string> without(std::vector<std::string> environment, const std::vector<std::string>& prefixes)
{
    const auto named = [&prefixes](const std::string& entry) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&entry](const std::string& prefix) { return entry.rfind(prefix, 0) == 0; });
    };
    environment.erase(std::remove_if(environment.begin(), environment.end(), named), environment.end());
    return environment;
}

// The XDG folders are dropped too, since programs prefer them to $HOME and would go on using the
// caller's.
std::vector<std::string> withHome(const std::vector<std::string>& environment, const fs::path& home)
{
    std::vector<std::string> result =
        without(environment, {"HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME="});
    result.push_back("HOME=" + home.string());
    return result;
}

// Called in the child. The signal is requested before the parent is compared: a parent that died
// earlier sends none, but getppid then no longer gives its pid, and the child ends itself.
void endWithParent(pid_t parent, int signal)
{
    if (prctl(PR_SET_PDEATHSIG, signal) != 0 || getppid() != parent) _exit(126);
}

Process::Process(const fs::path& executable, const fs::path& workDir, const std::vector<std::string>& environment,
                 const SpawnOptions& options)
{
    // Everything the child needs is made before fork: after it only plain system calls.
    const std::string outPath = (capture.path() / "out").string();
    const std::string errPath = (capture.path() / "err").string();
    const std::string directory = workDir.string();
    // Another user gets a folder of its own, the capture folder. It may not be able to enter
    // the build tree (a checkout in root's home is closed to others), so it runs a copy of
    // the program from there; and the folder is its home, as logging in would give it one:
    // the driver keeps its shader cache under $HOME and complains on standard error when it
    // cannot.
    fs::path runnable = executable;
    std::vector<std::string> childEnvironment = environment;
    if (options.user) {
        runnable = capture.path() / executable.filename();
        fs::copy_file(executable, runnable);
        fs::permissions(runnable, openForAll);
        handOver(capture.path(), *options.user);
        childEnvironment = withHome(environment, capture.path());
    }
    // These pointers lead into childEnvironment's strings, which must not change before execve;
    // the null ends the list.
    std::vector<char*> envp;
    envp.reserve(childEnvironment.size() + 1);
    for (const std::string& entry : childEnvironment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const std::string program = runnable.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    started = Clock::now();
    child = fork();
    if (child < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (child > 0) return;

    // open may return the target itself when that number is free; closing it then would undo the
    // move.
    const auto moveTo = [](int fd, int target) {
        if (fd < 0 || dup2(fd, target) < 0) _exit(126);
        if (fd != target) close(fd);
    };
    moveTo(open("/dev/null", O_RDONLY), 0);
    moveTo(options.standardError == captureOutput ? open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                                  : options.standardError,
           2);
    if (options.standardOutput == captureOutput)
        moveTo(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    else if (options.standardOutput == discardedOutput)
        moveTo(open("/dev/null", O_WRONLY), 1);
    else if (options.standardOutput == closedOutput)
        close(1);
    else
        moveTo(options.standardOutput, 1);
    if (options.fileSizeLimit) {
        // Soft and hard limit are alike, so an unprivileged program cannot raise it; it covers the
        // captured output files too.
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.user) {
        // The user id goes last: once root is given up, the process may no longer change its
        // groups.
        if (setgroups(0, nullptr) != 0 || setgid(options.user->gid) != 0 || setuid(options.user->uid) != 0) _exit(126);
    }
    // Must follow the change of user, because the kernel clears the parent-death signal when
    // credentials change.
    endWithParent(parent, SIGKILL);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only if execve fails; wait reports 127 for that, and 126 for a failed step before
    // it.
    _exit(127);
}

Process::~Process()
{
    if (!status) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

// Returns nothing if the program outlives the timeout. A stored status is returned without asking
// for the pid again, which after reaping may belong to another process. Death by a signal counts
// as 128 plus its number: SIGKILL, 9, gives 137.
std::optional<int> Process::wait(std::chrono::milliseconds timeout)
{
    waitUntil(timeout, 20ms, [this] {
        int raw = 0;
        if (!status && waitpid(child, &raw, WNOHANG) == child)
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return status.has_value();
    });
    return status;
}

bool Process::running() { return !wait(0ms); }

std::string Process::out() const { return readFile(capture.path() / "out"); }
std::string Process::err() const { return readFile(capture.path() / "err"); }

std::optional<long> peakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return std::nullopt;
}

ProcessStat processStat(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may hold spaces and parentheses; fields are counted after it.
    const std::size_t nameStart = stat.find('(');
    const std::size_t nameEnd = stat.rfind(')');
    ProcessStat parsed;
    if (nameStart == std::string::npos || nameEnd == std::string::npos || nameEnd < nameStart) return parsed;
    // For "7 (a) b) S 1" the name is "a) b" and the fields are "S" and "1", so index 0 holds field
    // 3.
    parsed.name = stat.substr(nameStart + 1, nameEnd - nameStart - 1);
    std::istringstream fields(stat.substr(nameEnd + 1));
    for (std::string field; fields >> field;) parsed.fields.push_back(field);
    return parsed;
}

std::vector<pid_t> processIds()
{
    std::vector<pid_t> pids;
    std::error_code ignored;
    for (fs::directory_iterator entry("/proc", ignored), end; entry != end; entry.increment(ignored)) {
        const std::string name = entry->path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(name));
    }
    return pids;
}

std::optional<double> cpuSeconds(pid_t pid)
{
    // utime and stime are fields 14 and 15.
    const std::vector<std::string> fields = processStat(pid).fields;
    if (fields.size() < 13) return std::nullopt;
    // Field n is at index n - 3, hence 11 and 12. At 100 ticks a second, 250 ticks make 2.5
    // seconds.
    const unsigned long long ticks = std::stoull(fields[11]) + std::stoull(fields[12]);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace harness
