// Faults of the world around the programs: the X server dying under them, Escape and the
// close request in one frame, and cube_field's standard output closed, full, size-limited,
// slow or abandoned. (No display and no OpenGL 4.6 are in shell_test.)
#include "data_files.h"
#include "field_listing.h"
#include "fixed_clock.h"
#include "fixed_scenes.h"
#include "harness.h"
#include "running_program.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

using namespace harness;
using namespace testSupport;
using namespace std::chrono_literals;
using inProcess::chosenClock;

namespace {

using Clock = std::chrono::steady_clock;

using ServerGone = EachProgram;

TEST_P(ServerGone, ProgramEndsSoonWithoutSpinning)
{
    ASSERT_NE(start(GetParam()), noWindow);
    const pid_t pid = process().pid();
    const std::optional<double> cpuRead = cpuSeconds(pid);
    if (!cpuRead) FAIL() << "no CPU time read";
    const double cpuAtKill = *cpuRead;
    display.stopServer();

    const auto killed = Clock::now();
    double cpuLastSeen = cpuAtKill;
    waitUntil(20s, 50ms, [&] {
        if (!process().running()) return true;
        if (const auto cpu = cpuSeconds(pid)) cpuLastSeen = *cpu;
        return false;
    });
    const double waited = std::chrono::duration<double>(Clock::now() - killed).count();
    const std::optional<int> status = process().wait(0ms);
    // A program stuck in a busy loop would burn about a core for every second waited.
    EXPECT_LT(cpuLastSeen - cpuAtKill, 0.5 * waited + 0.5) << "CPU seconds used after the server went away";
    if (!status) FAIL() << "still running " << waited << " s after the X server went away";
    EXPECT_EQ(*status, 1) << "128 and above: ended by a signal";
    EXPECT_LT(waited, 10.0);
    // The program says why it stopped; the driver may add its own complaint on standard error.
    const std::string out = process().out();
    const std::string lastLine = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_TRUE(lastLine == "lost the connection to the X server\n" || lastLine.rfind("X error: ", 0) == 0)
        << "standard output ends with: " << lastLine;
    std::cout << "[observed] " << GetParam() << " after the X server went away: status " << *status << " after "
              << waited << " s, CPU " << cpuLastSeen - cpuAtKill << " s; last line: " << lastLine
              << "stderr: " << process().err() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Programs, ServerGone, ::testing::Values("cube_scene", "cube_field"));

using BothRequests = EachProgram;

TEST_P(BothRequests, EscapeAndCloseInOneFrameEndOnce)
{
    const Window window = start(GetParam());
    ASSERT_NE(window, noWindow);
    keyDown(display.connection(), window, XK_Escape);
    requestClose(display.connection(), window);
    std::this_thread::sleep_for(300ms);
    keyUp(display.connection(), XK_Escape);
    expectCleanExit();
    if (std::string(GetParam()) == "cube_scene") {
        EXPECT_EQ(process().out(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, BothRequests, ::testing::Values("cube_scene", "cube_field"));

// ---- cube_field's listing going nowhere ----

// A pipe of one page, so the 60 kB listing cannot slip into its buffer whole before the
// reader is slow or gone.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read = ends[0];
        write = ends[1];
        if (fcntl(write, F_SETPIPE_SZ, 4096) < 0) throw std::runtime_error("cannot shrink the pipe");
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    void closeRead()
    {
        if (read >= 0) close(read);
        read = -1;
    }
    void closeWrite()
    {
        if (write >= 0) close(write);
        write = -1;
    }
};

SpawnOptions outputTo(int fd)
{
    SpawnOptions options;
    options.standardOutput = fd;
    return options;
}

// cube_field, whose listing is its standard output, started with that output on `fd`.
class FieldOutput : public ::testing::Test, public RunningProgram {
protected:
    void spawnWithOutput(int fd) { spawn("cube_field", {}, outputTo(fd)); }
    Window startWithOutput(int fd) { return start("cube_field", {}, outputTo(fd)); }

    // The program keeps presenting frames after its listing failed, and Escape still ends it.
    void expectRenderingAndCleanEscape(Window window)
    {
        ASSERT_NE(window, noWindow);
        EXPECT_TRUE(framesGoOn(display.connection(), window)) << "frames stopped";
        expectCleanEscape(window);
    }
};

TEST_F(FieldOutput, StandardOutputClosed)
{
    const std::string vertexBefore = readFile(work.path() / vertexShaderFile);
    // With descriptor 1 closed, whatever the program opens first would become its standard
    // output and receive the listing.
    const Window window = startWithOutput(closedOutput);
    expectRenderingAndCleanEscape(window);
    EXPECT_EQ(readFile(work.path() / vertexShaderFile), vertexBefore);
}

TEST_F(FieldOutput, StandardOutputIsDevFull)
{
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    // cppcheck-suppress resourceLeak ; this returns only when open failed and there is nothing to close
    ASSERT_GE(full, 0);
    const Window window = startWithOutput(full);
    close(full);
    expectRenderingAndCleanEscape(window);
}

TEST_F(FieldOutput, StandardOutputFileReachesItsSizeLimit)
{
    // A file limited as `ulimit -f` limits it, whose end is 4000 bytes (within a line) past
    // where the listing starts, as a log appended to: the kernel cuts the write short at the
    // limit and answers the next with SIGXFSZ. The limit is a large one, since it holds for
    // every file the program writes: Mesa 25's lavapipe keeps its device memory in files
    // and dies of SIGBUS under a limit of 64 MiB.
    constexpr rlim_t limit = rlim_t{1} << 30;
    constexpr std::size_t room = 4000;
    const std::filesystem::path listing = work.path() / "listing";
    const int file = open(listing.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // cppcheck-suppress resourceLeak ; this returns only when open failed and there is nothing to close
    ASSERT_GE(file, 0);
    EXPECT_EQ(ftruncate(file, static_cast<off_t>(limit - room)), 0);
    SpawnOptions options = outputTo(file);
    options.fileSizeLimit = limit;
    const Window window = start("cube_field", frozenClock(chosenClock), options);
    close(file);
    expectRenderingAndCleanEscape(window);
    EXPECT_EQ(std::filesystem::file_size(listing), limit);
    std::ifstream written(listing, std::ios::binary);
    written.seekg(static_cast<std::streamoff>(limit - room));
    std::string received(room, '\0');
    received.resize(static_cast<std::size_t>(written.read(received.data(), room).gcount()));
    EXPECT_EQ(received, listingAt(chosenClock).substr(0, room));
}

TEST_F(FieldOutput, SlowReaderGetsTheWholeListing)
{
    Pipe pipe;
    spawnWithOutput(pipe.write);
    pipe.closeWrite();
    // 512 bytes every 5 ms: the 60 kB listing takes the reader about half a second, so the
    // program waits on a full pipe many times over.
    std::string received;
    std::thread reader([&] {
        char chunk[512];
        for (ssize_t got; (got = ::read(pipe.read, chunk, sizeof chunk)) > 0;) {
            received.append(chunk, static_cast<std::size_t>(got));
            std::this_thread::sleep_for(5ms);
        }
    });
    const Window window = awaitWindow();
    if (window != noWindow) expectRenderingAndCleanEscape(window);
    program.reset(); // kills it if it is still running, so the reader sees the end
    reader.join();
    EXPECT_EQ(std::count(received.begin(), received.end(), '\n'), 5001);
    EXPECT_EQ(received.back(), '\n');
}

TEST_F(FieldOutput, ReaderClosesEarly)
{
    Pipe pipe;
    spawnWithOutput(pipe.write);
    pipe.closeWrite();
    // Take the first few lines, then go away as `head` does.
    char chunk[64];
    EXPECT_GT(::read(pipe.read, chunk, sizeof chunk), 0);
    pipe.closeRead();
    const Window window = awaitWindow();
    if (window != noWindow) expectRenderingAndCleanEscape(window);
}

} // namespace
