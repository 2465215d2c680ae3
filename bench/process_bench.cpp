// Whole programs as processes: time from exec to the first presented frame, and peak
// resident size after 100 frames, each against the floor program doing the same required
// work and, for information, against bare. The preloaded swap probe stops each run at the
// chosen swap and reports from inside.
#include "bench.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ProbeReport {
    double seconds;  // from just before the spawn to the return of the chosen swap
    long peakKiB;
};

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A program of the build directory and its arguments. cppcheck misses the use of the name,
// which is only read where the runs are registered.
struct Run {
    std::string name; // cppcheck-suppress unusedStructMember ; under which its figures are kept
    std::vector<std::string> command;
};

// Runs the program from the build directory on the bench display, with its output
// (cube_field's listing among it) going to /dev/null, until its swap number `swaps`.
ProbeReport runUntilSwap(const Run& run, int swaps)
{
    const std::string& program = run.command.front();
    const harness::TempDir scratch;
    const std::string reportPath = (scratch.path() / "probe").string();
    std::vector<std::string> environment = harness::programEnvironment(&benchDisplay(), harness::Driver::zink);
    environment.push_back(std::string("LD_PRELOAD=") + SWAP_PROBE_PATH);
    environment.push_back("CUBES_PROBE_FILE=" + reportPath);
    environment.push_back("CUBES_PROBE_SWAPS=" + std::to_string(swaps));
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    const std::string path = harness::programPath(program).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_addchdir_np(&actions, harness::programPath(program).parent_path().c_str());
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (std::size_t i = 1; i < run.command.size(); ++i) argv.push_back(const_cast<char*>(run.command[i].c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    const long long start = monotonicNanoseconds();
    const int failed = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + path + ": " + std::strerror(failed));

    // Polling only delays our noticing the end; the time itself comes from the probe.
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) != child; waited += 5) {
        if (waited > 180000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            throw std::runtime_error(program + " did not reach swap " + std::to_string(swaps));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    long long stamp = 0;
    long kib = -1;
    std::ifstream(reportPath) >> stamp >> kib;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || stamp == 0 || kib < 0)
        throw std::runtime_error(program + " ended before swap " + std::to_string(swaps));
    return {static_cast<double>(stamp - start) * 1e-9, kib};
}

void measureRuns(benchmark::State& state, const Run& run, int swaps)
{
    for (auto _ : state) {
        try {
            const ProbeReport report = runUntilSwap(run, swaps);
            state.SetIterationTime(report.seconds);
            state.counters["peakKiB"] = static_cast<double>(report.peakKiB);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
}

// One process per iteration; the repetitions of all of them are interleaved with each other.
// Start-up and memory are measured on the same programs: each program, its floor and bare.
const bool registered = [] {
    const Run runs[] = {{"cube_scene", {"cube_scene"}},
                        {"cube_field", {"cube_field"}},
                        {"bare", {"bare"}},
                        {"floor/cube_scene", {"floor_frames", "cube_scene"}},
                        {"floor/cube_field", {"floor_frames", "cube_field"}}};
    // The whole name through Name(), as in frame_bench.cpp.
    for (const Run& run : runs) {
        benchmark::RegisterBenchmark("startup", [run](benchmark::State& state) { measureRuns(state, run, 1); })
            ->Name("startup/" + run.name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
            ->Repetitions(21)->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("memory", [run](benchmark::State& state) { measureRuns(state, run, 100); })
            ->Name("memory/" + run.name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
            ->Repetitions(3)->ReportAggregatesOnly(true);
    }
    return true;
}();

} // namespace
