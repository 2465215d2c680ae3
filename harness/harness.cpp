/*
 * Runs a program as a child process and watches it from outside, through X requests, its wait
 * status, its captured output and /proc. A test starts a VirtualDisplay, builds an environment
 * from it with programEnvironment and gives that to a Process, whose windows waitForWindow then
 * finds by process id. From there the window handle drives the rest: frames are counted through
 * damage events, pictures are read back, and keys and close requests are sent. The display must
 * outlive the use of its connection, and stopServer ends both.
 */
#include "harness.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <stb_image_write.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace harness {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both paths are macros set by the build, so a moved source or build tree needs a rebuild.
fs::path sourceDir() { return HARNESS_SOURCE_DIR; }
fs::path programPath(const std::string& name) { return fs::path(HARNESS_BINARY_DIR) / name; }

namespace {

// Our Xlib connection must not kill the test when the server goes away or a window
// vanishes under a request.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

fs::path makeTempDir(const char* prefix)
{
    // mkdtemp needs a writable buffer, since it replaces the six X's in place with the name it
    // made.
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace

VirtualDisplay::VirtualDisplay()
{
    XSetErrorHandler(ignoreXError);
    runtime = makeTempDir("xdg-");
    // XDG_RUNTIME_DIR is expected to be accessible to its owner alone, so the mode is set exactly,
    // not added to.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    server = fork();
    if (server == 0) {
        close(ready[0]);
        const int devNull = open("/dev/null", O_RDWR);
        // The server's standard streams go to /dev/null, which keeps its messages out of the
        // test's output. The pipe's write end stays open across exec, and its number is passed as
        // -displayfd.
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit skips the exit handlers and stream buffers copied
        // from the parent, and the closing pipe tells the parent of the failure.
        _exit(127);
    }
    // The parent must give up its own write end, or the read below would never see end of file
    // when Xvfb dies without writing a number.
    close(ready[1]);
    // Xvfb writes the display number it chose once it accepts connections.
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    // The pipe closed before any digit came. Otherwise a line such as "99" becomes the display
    // name ":99".
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    displayName = ":" + number;
    x = XOpenDisplay(displayName.c_str());
    if (!x) throw std::runtime_error("cannot connect to " + displayName);
}

VirtualDisplay::~VirtualDisplay()
{
    // The connection is closed while the server still runs, as Xlib ends the process when it finds
    // the server gone.
    if (x) XCloseDisplay(x);
    if (server > 0) {
        // Asked politely, Xvfb removes its lock and socket; a server that does not
        // finish in time must not hang the test.
        kill(server, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(10); // cppcheck 2.10 cannot read 10s here
        // waitpid returns 0 while the server still runs; any other result ends the loop, and a
        // server that has exited is reaped by that same call.
        while (waitpid(server, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(server, SIGKILL);
                waitpid(server, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    std::error_code ignored;
    fs::remove_all(runtime, ignored);
}

std::vector<std::string> programEnvironment(const VirtualDisplay* display, Driver driver)
{
    // Start from our own environment, less anything that points at a display or a driver.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Entries ending in "=" drop one variable; the others drop a whole family, so "MESA_"
        // removes every variable whose name starts so.
        static const char* const dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=",
                                              "MESA_", "LIBGL_", "GALLIUM_", "XAUTHORITY="};
        bool keep = true;
        // rfind from position 0 can match only at the start, so a prefix inside a value does not
        // drop the entry.
        for (const char* prefix : dropped) keep = keep && entry.rfind(prefix, 0) != 0;
        if (keep) env.push_back(entry);
    }
    // Without a display the child gets neither DISPLAY nor a runtime folder, even if this process
    // has them.
    if (driver == Driver::noDisplay || !display) return env;
    env.push_back("DISPLAY=" + display->name());
    env.push_back("XDG_RUNTIME_DIR=" + display->runtimeDir().string());
    // With mesaDefault nothing is added here, and as the inherited driver variables were dropped
    // above, Mesa chooses for itself.
    if (driver == Driver::zink) {
        env.emplace_back("MESA_LOADER_DRIVER_OVERRIDE=zink");
        env.emplace_back("LIBGL_ALWAYS_SOFTWARE=1");
    }
    return env;
}

// Must run before this process opens its own display connection or context, which read these
// variables. The last argument makes setenv replace values already set.
void useDisplayInProcess(const VirtualDisplay& display)
{
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", display.runtimeDir().c_str(), 1);
    setenv("MESA_LOADER_DRIVER_OVERRIDE", "zink", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

TempDir::TempDir() : dir(makeTempDir("cubes-")) {}

TempDir::~TempDir()
{
    // The iterator enters a folder only on its next step, after the loop body has given the owner
    // access to it. Errors are ignored so that the destructor does not throw.
    std::error_code ignored;
    // Tests may leave unreadable files or directories behind; make them removable.
    for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
}

void TempDir::copyData() const
{
    // The folder must exist before the copies. Files already there are overwritten, so a second
    // call restores data that a test changed.
    fs::create_directories(dir / "Shaders");
    for (const char* file : {"Shaders/OG_V.glsl", "Shaders/OG_F.glsl", "test.png"})
        fs::copy_file(sourceDir() / file, dir / file, fs::copy_options::overwrite_existing);
}

void TempDir::write(const std::string& relative, const std::string& content) const
{
    // The path must be relative: joining an absolute one would discard dir and write outside the
    // scratch folder.
    const fs::path target = dir / relative;
    fs::create_directories(target.parent_path());
    // The temporary stream is closed at the end of this statement, so a program started next finds
    // the content written.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << content;
}

// Removes a folder with its contents as well as a single file, and does nothing if the path does
// not exist.
void TempDir::remove(const std::string& relative) const { fs::remove_all(dir / relative); }

std::string readFile(const fs::path& path)
{
    // Reading to the end of the stream asks for no size beforehand, which suits /proc files, whose
    // reported size is 0. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Process::Process(const fs::path& executable, const fs::path& workDir,
                 const std::vector<std::string>& environment)
    : Process(executable, workDir, environment, SpawnOptions{})
{
}

Process::~Process()
{
    // An empty status means the child has not been reaped, so its process id is still its own.
    // Once it is reaped the id may belong to another process, which must not be killed.
    if (!status) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

// Polls until the child ends or the time is up, and returns nothing in the second case. The status
// is kept, since a child can be reaped only once; later calls return it at once.
std::optional<int> Process::wait(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!status) {
        int raw = 0;
        const pid_t done = waitpid(child, &raw, WNOHANG);
        if (done == child) {
            // A death by signal is reported as a shell does: signal 9 gives 128 + 9 = 137.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        // The deadline is tested after waitpid, so a timeout of 0 still checks the child once,
        // which running() relies on.
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(20ms);
    }
    return status;
}

bool Process::running() { return !wait(0ms); }

// Empty when standard output was closed or sent elsewhere, as the file is then never made.
std::string Process::out() const { return readFile(capture.path() / "out"); }
std::string Process::err() const { return readFile(capture.path() / "err"); }

namespace {

std::optional<unsigned long> windowPid(Display* x, Window window)
{
    const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<unsigned long> pid;
    // Xlib hands 32-bit property items over as an array of longs, so the value is read as an
    // unsigned long whatever that type's size.
    if (XGetWindowProperty(x, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1)
        pid = *reinterpret_cast<unsigned long*>(data);
    // The buffer may be allocated even when the property is not as asked for, so it is freed on
    // both paths.
    if (data) XFree(data);
    return pid;
}

} // namespace

// Looks only at direct children of the root window, which is where top-level windows are when no
// window manager reparents them. Gives None when the time is up or the process has ended.
Window waitForWindow(Display* x, Process& process, std::chrono::milliseconds timeout)
{
    const auto pid = static_cast<unsigned long>(process.pid());
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline && process.running()) {
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = None;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
            // A window counts only once it is viewable, because an unmapped one can neither be
            // captured nor take the focus.
            for (unsigned int i = 0; i < count && found == None; ++i) {
                XWindowAttributes attributes;
                if (windowPid(x, children[i]) == pid &&
                    XGetWindowAttributes(x, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (children) XFree(children);
        }
        if (found != None) return found;
        std::this_thread::sleep_for(50ms);
    }
    return None;
}

std::string windowTitle(Display* x, Window window)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(x, window, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

Size windowSize(Display* x, Window window)
{
    // Zeroed first, so a window that has vanished yields 0 x 0 instead of stray values.
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    return {attributes.width, attributes.height};
}

Rgb Image::at(int column, int row) const
{
    // Rows are packed with no padding: in a picture 1920 wide, column 5 of row 2 starts at byte (2
    // * 1920 + 5) * 3 = 11535. Column and row are not checked.
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(row) * width + column) * 3];
    return {p[0], p[1], p[2]};
}

bool Image::writePng(const fs::path& path) const
{
    return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

Image capture(Display* x, Window window)
{
    const Size size = windowSize(x, window);
    Image image;
    XImage* shot = XGetImage(x, window, 0, 0, size.width, size.height, AllPlanes, ZPixmap);
    // The window may vanish between the size request and this one; the caller then gets an image
    // without pixels.
    if (!shot) return image;
    image.width = size.width;
    image.height = size.height;
    image.rgb.resize(static_cast<std::size_t>(size.width) * size.height * 3);
    // A 24-bit TrueColor visual: channels sit at the positions of their masks.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        // The shift is the number of zero bits below the mask: 0xff0000 gives 16, so pixel
        // 0x123456 yields 0x12.
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<std::uint8_t>((pixel >> shift) & 0xff);
    };
    for (int row = 0; row < size.height; ++row)
        for (int column = 0; column < size.width; ++column) {
            const unsigned long pixel = XGetPixel(shot, column, row);
            std::uint8_t* out = &image.rgb[(static_cast<std::size_t>(row) * size.width + column) * 3];
            out[0] = channel(pixel, shot->red_mask);
            out[1] = channel(pixel, shot->green_mask);
            out[2] = channel(pixel, shot->blue_mask);
        }
    XDestroyImage(shot);
    return image;
}

namespace {

// Calls onDamage for each presentation seen until it returns false or the time is up.
template <typename OnDamage>
void watchDamage(Display* x, Window window, std::chrono::milliseconds during, OnDamage onDamage)
{
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(x, &eventBase, &errorBase)) return;
    // With this report level the server sends an event only when the damage goes from empty to
    // non-empty, so it must be emptied after each event for the next to come.
    const Damage damage = XDamageCreate(x, window, XDamageReportNonEmpty);
    XFlush(x);
    const auto deadline = Clock::now() + during;
    bool more = true;
    while (more && Clock::now() < deadline) {
        // Events that Xlib has already queued are handled before the poll below, which sees only
        // the socket and would sleep past them. Events of other kinds are taken off the queue and
        // dropped.
        while (more && XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == eventBase + XDamageNotify) {
                XDamageSubtract(x, damage, None, None);
                more = onDamage();
            }
        }
        if (!more) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd fd{ConnectionNumber(x), POLLIN, 0};
        // A deadline that has just passed gives a negative rest, which poll would take as no
        // timeout at all, hence the floor of 0.
        poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    }
    XDamageDestroy(x, damage);
    XSync(x, False);
}

} // namespace

// Watches for the whole period, since the callback always asks for more; without the damage
// extension the count is 0.
int countFrames(Display* x, Window window, std::chrono::milliseconds during)
{
    int frames = 0;
    watchDamage(x, window, during, [&] {
        ++frames;
        return true;
    });
    return frames;
}

bool waitForFrames(Display* x, Window window, int frames, std::chrono::milliseconds timeout)
{
    int seen = 0;
    // The callback stops the watch at the last frame wanted: for 3 frames it returns true, true,
    // then false, without using up the timeout.
    watchDamage(x, window, timeout, [&] { return ++seen < frames; });
    return seen >= frames;
}

bool waitForDrawnFrame(Display* x, Window window, Process& process, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline && process.running()) {
        // Waiting in slices of a second lets the loop notice that the process has ended, even if
        // no further frame comes.
        if (!waitForFrames(x, window, 1, 1s)) continue;
        const Image image = capture(x, window);
        // An all-black picture does not count as drawn, nor does a failed capture, which has no
        // bytes to test.
        if (std::any_of(image.rgb.begin(), image.rgb.end(), [](std::uint8_t v) { return v != 0; })) return true;
    }
    return false;
}

void keyDown(Display* x, Window window, unsigned long keysym)
{
    // Test key events go to whichever window has the focus, so the focus is set first; requests on
    // one connection are handled in order.
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, keysym), True, CurrentTime);
    XFlush(x);
}

void keyUp(Display* x, unsigned long keysym)
{
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, keysym), False, CurrentTime);
    XFlush(x);
}

void pressKey(Display* x, Window window, unsigned long keysym, std::chrono::milliseconds hold)
{
    keyDown(x, window, keysym);
    std::this_thread::sleep_for(hold);
    keyUp(x, keysym);
}

std::optional<int> holdKeyUntilExit(Display* x, Window window, unsigned long keysym, Process& process,
                                    std::chrono::milliseconds timeout)
{
    // The key stays down for the whole wait and is released whether or not the process ended, as
    // the server would otherwise hold it down for the next program.
    keyDown(x, window, keysym);
    const std::optional<int> status = process.wait(timeout);
    keyUp(x, keysym);
    return status;
}

// Asks as a window manager does when its close button is pressed. The program decides what to do
// with the message, so follow this with a wait for its exit.
void requestClose(Display* x, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
}

void VirtualDisplay::stopServer()
{
    // Our own connection goes first: Xlib would end this process on a lost server.
    if (x) XCloseDisplay(x);
    // Cleared, like server below, so that the destructor neither closes the connection twice nor
    // signals a process already reaped.
    x = nullptr;
    if (server > 0) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    server = -1;
}

std::optional<User> unprivilegedUser()
{
    // Only root can change to another user; for anyone else there is nothing to switch to, and the
    // tests run as they are.
    if (geteuid() != 0) return std::nullopt;
    // cppcheck-suppress getpwnamCalled ; the tests look the user up from one thread only
    const passwd* entry = getpwnam("nobody");
    if (!entry) throw std::runtime_error("no user nobody");
    return User{entry->pw_uid, entry->pw_gid};
}

void handOver(const fs::path& dir, const User& user)
{
    // Changes the folder itself, not what is in it.
    if (chown(dir.c_str(), user.uid, user.gid) != 0)
        throw std::runtime_error("cannot hand over " + dir.string() + ": " + std::strerror(errno));
}

Process::Process(const fs::path& executable, const fs::path& workDir,
                 const std::vector<std::string>& environment, const SpawnOptions& options)
{
    // Everything the child needs is made before fork: after it only plain system calls.
    const std::string outPath = (capture.path() / "out").string();
    const std::string errPath = (capture.path() / "err").string();
    const std::string directory = workDir.string();
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    // The pointers refer to the caller's strings, which stay in place until the child's execve has
    // used them.
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    // Another user may not be able to enter the build tree (a checkout in root's home is
    // closed to others), so it runs a copy of the program from a folder of its own.
    fs::path runnable = executable;
    if (options.user) {
        runnable = capture.path() / executable.filename();
        fs::copy_file(executable, runnable);
        // The scratch folder is private to its owner, so without this the other user could not
        // reach the copy inside it.
        handOver(capture.path(), *options.user);
    }
    const std::string program = runnable.string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    child = fork();
    if (child < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    // The parent returns here; everything below runs in the child alone and must end in execve or
    // _exit. A setup failure shows up as exit status 126 and a failed exec as 127, not as an
    // exception.
    if (child > 0) return;

    const auto moveTo = [](int fd, int target) {
        if (fd < 0 || dup2(fd, target) < 0) _exit(126);
        // If the descriptor already has the wanted number, dup2 changes nothing and closing it
        // would lose the stream.
        if (fd != target) close(fd);
    };
    moveTo(open("/dev/null", O_RDONLY), 0);
    // The output files are opened before the user is changed, so the child writes through
    // descriptors it already holds.
    moveTo(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (options.standardOutput == captureOutput)
        moveTo(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    else if (options.standardOutput == closedOutput)
        close(1);
    else
        moveTo(options.standardOutput, 1);
    if (options.user) {
        // The groups go first: after setuid the process is no longer root and may not change them.
        if (setgroups(0, nullptr) != 0 || setgid(options.user->gid) != 0 ||
            setuid(options.user->uid) != 0)
            _exit(126);
    }
    // Entered as the new user, who therefore needs access to the working folder.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv, envp.data());
    _exit(127);
}

std::optional<long> peakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // A line "VmHWM:  5120 kB" gives 5120: stol skips the blanks after the six-character label and
    // stops at the unit. There is no value if the process is gone.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return std::nullopt;
}

std::optional<double> cpuSeconds(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may hold spaces; fields are counted after it.
    const std::size_t nameEnd = stat.rfind(')');
    // A process that no longer exists reads as an empty string and ends here.
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    unsigned long long userTicks = 0, systemTicks = 0;
    // Field 3 (the state) comes first; utime and stime are fields 14 and 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) userTicks = std::stoull(field);
        if (number == 15) systemTicks = std::stoull(field);
    }
    // The stream fails if the line ended before field 15, so partial figures are not returned.
    if (!fields) return std::nullopt;
    // The kernel counts in clock ticks: at 100 a second, 150 user and 50 system ticks make 2.0
    // seconds.
    return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace harness
