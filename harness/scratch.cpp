// This process's scratch folder: where it is made, the guardian that removes it when the
// process dies, and the removal of folders that killed runs left.
#include "scratch.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace harness {

namespace fs = std::filesystem;

namespace {

// Every scratch folder of ours starts so, and holds a lock file that its process keeps locked
// while it lives: a folder whose lock is free is a dead run's.
const std::string rootPrefix = "cubes-";
const char* const lockName = "lock";

// Only real folders: a symbolic link that a test (or the program) left is removed, never followed.
void giveBackRights(const fs::path& folder)
{
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::directory_iterator entry(folder, ignored), end; entry != end; entry.increment(ignored))
        if (entry->symlink_status(ignored).type() == fs::file_type::directory) giveBackRights(entry->path());
}

bool othersCanEnter(const fs::path& folder)
{
    fs::path reached;
    for (const fs::path& part : folder) {
        reached /= part;
        struct stat status = {};
        if (stat(reached.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    }
    return true;
}

// The folder made in the first of $TMPDIR and /tmp that takes it; a line saying why for each
// that did not.
fs::path makeRootFolder()
{
    std::vector<std::pair<std::string, fs::path>> candidates; // how the message names it, the folder
    const char* tmpdir = getenv("TMPDIR");
    std::error_code ignored;
    if (tmpdir && *tmpdir)
        candidates.emplace_back(std::string("TMPDIR (") + tmpdir + ")", fs::absolute(tmpdir, ignored));
    if (candidates.empty() || candidates.front().second != "/tmp") candidates.emplace_back("/tmp", "/tmp");

    std::string failures;
    for (const auto& [label, base] : candidates) {
        std::string pattern = (base / (rootPrefix + "XXXXXX")).string();
        std::string reason;
        if (!mkdtemp(pattern.data())) {
            reason = std::strerror(errno);
        } else if (geteuid() == 0 && !othersCanEnter(base)) {
            rmdir(pattern.c_str());
            reason = "closed to other users, whom the tests hand folders to";
        } else {
            return pattern;
        }
        failures.append(failures.empty() ? "" : "; ").append(label).append(": ").append(reason);
    }
    // /tmp was among the folders tried; a TMPDIR elsewhere would not do, since X servers make
    // their sockets in /tmp/.X11-unix.
    throw std::runtime_error("cannot make a scratch folder: " + failures +
                             " (make /tmp writable for all, mode 1777: the X server needs it too)");
}

// Locks the folder's lock file for as long as this process lives. The file gets its name only
// once locked, so that another run never takes a folder still being made for a dead one.
int holdLock(const fs::path& root)
{
    const fs::path unnamed = root / "lock.new";
    const int lock = open(unnamed.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0 || rename(unnamed.c_str(), (root / lockName).c_str()) != 0)
        throw std::runtime_error("cannot lock " + root.string() + ": " + std::strerror(errno));
    return lock;
}

// Folders of runs that were killed along with their guardian: ours, and no longer locked.
void removeDeadRuns(const fs::path& base)
{
    std::error_code ignored;
    for (fs::directory_iterator entry(base, ignored), end; entry != end; entry.increment(ignored)) {
        struct stat status = {};
        if (entry->path().filename().string().rfind(rootPrefix, 0) != 0 || lstat(entry->path().c_str(), &status) != 0 ||
            !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
            continue;
        const int lock = open((entry->path() / lockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0) continue; // not one of ours
        if (flock(lock, LOCK_EX | LOCK_NB) == 0) removeTree(entry->path());
        close(lock);
    }
}

// A child that removes the folder once this process has ended, however it ended: it waits for
// the end of a pipe that only this process holds open. It leaves our process group and ignores
// the signals that a terminal's Ctrl-C or a stop sends, so that they do not take it along with
// us; it keeps no descriptor of ours but the pipe.
void startGuardian(const fs::path& root)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    const std::string folder = root.string();
    const char* const argv[] = {"sh", "-c",           "read -r unused; chmod -R u+rwx -- \"$1\"; rm -rf -- \"$1\"",
                                "sh", folder.c_str(), nullptr};
    const pid_t guardian = fork();
    if (guardian < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (guardian == 0) {
        setpgid(0, 0);
        for (const int ignored : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(ignored, SIG_IGN);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull < 0 || dup2(ends[0], 0) < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0) _exit(127);
        closefrom(3);
        execv("/bin/sh", const_cast<char* const*>(argv));
        _exit(127);
    }
    close(ends[0]); // the write end stays open, never written, until this process ends
}

class Root {
public:
    Root() : path(makeRootFolder()), lock(holdLock(path))
    {
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        removeDeadRuns(path.parent_path());
        startGuardian(path);
    }
    // A forked child that exits (rather than exec or _exit) must not take its parent's folder.
    ~Root()
    {
        if (getpid() == owner) removeTree(path);
        close(lock);
    }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    const fs::path path;

private:
    const pid_t owner = getpid();
    const int lock;
};

} // namespace

const fs::path& scratchRoot()
{
    static const Root root;
    return root.path;
}

void removeTree(const fs::path& folder)
{
    std::error_code ignored;
    if (fs::symlink_status(folder, ignored).type() == fs::file_type::directory) giveBackRights(folder);
    fs::remove_all(folder, ignored);
}

} // namespace harness
