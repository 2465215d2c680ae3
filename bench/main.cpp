// Runs every benchmark with interleaved repetitions and closes with one table of ratios,
// each made of two medians measured side by side in this run.
#include "bench.h"
#include "in_process_viewer.h"
#include "table.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

// The console report as usual, keeping each benchmark's median: its time per iteration
// in seconds under the benchmark's name, the CPU time of its own thread under "name:cpu"
// and each counter under "name:counter".
class MedianCollector : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            const std::string& name = run.run_name.function_name;
            medians[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            medians[name + ":cpu"] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [counter, value] : run.counters)
                medians[std::string(name).append(":").append(counter)] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const Figures& figures() const { return medians; }

private:
    Figures medians;
};

std::vector<Row> tableRows()
{
    constexpr double perLine = 1e6 / 5001.0; // seconds per listing -> microseconds per line
    constexpr double perMiB = 1.0 / 1024.0;  // KiB -> MiB
    // Laid out by hand, a row to two lines: clang-format would give each field a line of its own.
    // clang-format off
    return {
        {"frame, cube_field", {"drawScene", "frame/cube_field/real"},
         {"required-work floor", "frame/cube_field/required"}, "ms", 1e3, Goal::ratioAtMost, 1.10},
        {"frame, cube_field", {"drawScene", "frame/cube_field/real"},
         {"cached-location floor", "frame/cube_field/cached"}, "ms", 1e3, Goal::information, 0},
        {"frame, cube_field", {"drawScene", "frame/cube_field/real"},
         {"1 instanced draw", "frame/cube_field/instanced"}, "ms", 1e3, Goal::information, 0},
        {"frame, cube_field, CPU of the drawing thread", {"drawScene", "frame/cube_field/real:cpu"},
         {"required-work floor", "frame/cube_field/required:cpu"}, "ms", 1e3, Goal::ratioAtMost, 1.05},
        {"frame, cube_field, CPU of the drawing thread", {"drawScene", "frame/cube_field/real:cpu"},
         {"cached-location floor", "frame/cube_field/cached:cpu"}, "ms", 1e3, Goal::information, 0},
        {"frame, cube_scene", {"drawScene", "frame/cube_scene/real"},
         {"required-work floor", "frame/cube_scene/required"}, "ms", 1e3, Goal::information, 0},
        {"frame, cube_scene, CPU of the drawing thread", {"drawScene", "frame/cube_scene/real:cpu"},
         {"required-work floor", "frame/cube_scene/required:cpu"}, "ms", 1e3, Goal::information, 0},
        {"heap allocations, 100 drawScene, cube_field", {"drawScene", "allocations/cube_field/real:allocations"},
         {"required-work floor", "allocations/cube_field/required:allocations"}, "", 1, Goal::zero, 0},
        {"heap allocations, 100 drawScene, cube_scene", {"drawScene", "allocations/cube_scene/real:allocations"},
         {"required-work floor", "allocations/cube_scene/required:allocations"}, "", 1, Goal::zero, 0},
        {"start-up to first swap", {"cube_scene", "startup/cube_scene"},
         {"required-work floor", "startup/floor/cube_scene"}, "ms", 1e3, Goal::ratioAtMost, 1.10},
        {"start-up to first swap", {"cube_field", "startup/cube_field"},
         {"required-work floor", "startup/floor/cube_field"}, "ms", 1e3, Goal::ratioAtMost, 1.10},
        {"start-up to first swap", {"cube_scene", "startup/cube_scene"}, {"bare", "startup/bare"}, "ms", 1e3,
         Goal::information, 0},
        {"start-up to first swap", {"cube_field", "startup/cube_field"}, {"bare", "startup/bare"}, "ms", 1e3,
         Goal::information, 0},
        {"listing, per line", {"pipe", "listing/pipe"}, {"/dev/null", "listing/devnull"}, "us", perLine,
         Goal::information, 0},
        {"listing, per line", {"file", "listing/file"}, {"/dev/null", "listing/devnull"}, "us", perLine,
         Goal::information, 0},
        {"peak RSS after 100 frames", {"cube_scene", "memory/cube_scene:peakKiB"},
         {"required-work floor", "memory/floor/cube_scene:peakKiB"}, "MiB", perMiB, Goal::differenceAtMost, 8},
        {"peak RSS after 100 frames", {"cube_field", "memory/cube_field:peakKiB"},
         {"required-work floor", "memory/floor/cube_field:peakKiB"}, "MiB", perMiB, Goal::differenceAtMost, 8},
        {"peak RSS after 100 frames", {"cube_scene", "memory/cube_scene:peakKiB"},
         {"bare", "memory/bare:peakKiB"}, "MiB", perMiB, Goal::information, 0},
        {"peak RSS after 100 frames", {"cube_field", "memory/cube_field:peakKiB"},
         {"bare", "memory/bare:peakKiB"}, "MiB", perMiB, Goal::information, 0},
    };
    // clang-format on
}

} // namespace

harness::VirtualDisplay& benchDisplay()
{
    static harness::VirtualDisplay display;
    return display;
}

int main(int argc, char** argv)
{
    // Repetitions of all benchmarks run in random order, so a slow spell of the machine
    // falls on every variant alike; flags given on the command line still win.
    std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    // Colours only on a terminal, as Google Benchmark's own reporter does by default.
    MedianCollector reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    // What stops the run before it measures (no scratch folder to be had, no Xvfb, no OpenGL
    // 4.6 context to name the driver by) is one line and status 1.
    std::string driver;
    try {
        driver = inProcess::driverDescription(benchDisplay());
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "cubes_bench: %s\n", failure.what());
        return 1;
    }
    const std::string filter = benchmark::GetBenchmarkFilter();
    benchmark::Shutdown();
    // A row finds its figures by benchmark name: in a run of everything, a row left without
    // them means a benchmark failed or was renamed, and the table would hide it.
    const bool wholeRun = filter.empty() || filter == "." || filter == "all";
    return printTable(tableRows(), reporter.figures(), driver, wholeRun);
}
