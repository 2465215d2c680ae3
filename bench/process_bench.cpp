// Whole programs as processes: time from the start (harness::Process) to the first
// presented frame, and peak resident size after 100 frames, each against the floor program
// doing the same required work and, for information, against bare. The preloaded swap
// probe stops each run at the chosen swap and reports from inside.
#include "bench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct ProbeReport {
    double seconds; // from just before the start to the return of the chosen swap
    long peakKiB;
};

// A program of the build directory and its arguments.
struct Run {
    std::string name; // under which its figures are kept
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
    harness::SpawnOptions options;
    options.standardOutput = harness::discardedOutput;
    options.arguments.assign(run.command.begin() + 1, run.command.end());

    const std::filesystem::path path = harness::programPath(program);
    harness::Process process(path, path.parent_path(), environment, options);
    // The wait only delays our noticing the end; the time itself comes from the probe.
    const std::optional<int> status = process.wait(std::chrono::minutes(3));
    if (!status) throw std::runtime_error(program + " did not reach swap " + std::to_string(swaps));
    long long stamp = 0;
    long kib = -1;
    std::ifstream(reportPath) >> stamp >> kib;
    if (*status != 0 || stamp == 0 || kib < 0)
        throw std::runtime_error(program + " ended before swap " + std::to_string(swaps));
    // The probe's stamp is CLOCK_MONOTONIC, which steady_clock reads.
    const auto start = std::chrono::duration_cast<std::chrono::nanoseconds>(process.startedAt().time_since_epoch());
    return {static_cast<double>(stamp - start.count()) * 1e-9, kib};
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
bool registerProcessBenchmarks()
{
    const Run runs[] = {{"cube_scene", {"cube_scene"}},
                        {"cube_field", {"cube_field"}},
                        {"bare", {"bare"}},
                        {"floor/cube_scene", {"floor_frames", "cube_scene"}},
                        {"floor/cube_field", {"floor_frames", "cube_field"}}};
    // The whole name through Name(), as in frame_bench.cpp.
    const auto add = [](const char* figure, const Run& run, int swaps, int repetitions) {
        const auto measure = [run, swaps](benchmark::State& state) { measureRuns(state, run, swaps); };
        benchmark::RegisterBenchmark(figure, measure)
            ->Name(std::string(figure) + "/" + run.name)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
    };
    for (const Run& run : runs) {
        add("startup", run, 1, 21);
        add("memory", run, 100, 3);
    }
    return true;
}

const bool registered = registerProcessBenchmarks();

} // namespace
