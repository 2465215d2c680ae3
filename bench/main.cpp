// Runs every benchmark with interleaved repetitions and closes with one table of ratios,
// each made of two medians measured side by side in this run.
#include "bench.h"
#include "in_process_viewer.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

std::map<std::string, double>& figures()
{
    static std::map<std::string, double> store;
    return store;
}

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
            figures()[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            figures()[name + ":cpu"] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [counter, value] : run.counters)
                figures()[std::string(name).append(":").append(counter)] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

struct Variant {
    const char* label;
    std::string key;
};

enum class Goal : std::uint8_t { ratioAtMost, differenceAtMost, zero, information };

struct Row {
    const char* figure;
    Variant a;
    Variant b;
    const char* unit;
    double scale; // from the stored figure to the unit shown
    Goal goal;
    double limit;
};

// The cores this run may use, counted as nproc counts them: from the affinity mask, which
// std::thread::hardware_concurrency ignores.
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                       : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

std::string cpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

// What the table found: rows without figures, and the goals of the measured rows, met and
// missed.
struct Verdict {
    int unmeasured = 0;
    int goals = 0;
    int met = 0;
    std::string missed;       // each missed goal with its figure, "; " between them
    bool countMissed = false; // a goal on a count, which load cannot move, was missed
};

// Prints the machine, the driver and the table.
Verdict printTable(const std::string& driver)
{
    constexpr double perLine = 1e6 / 5001.0; // seconds per listing -> microseconds per line
    constexpr double perMiB = 1.0 / 1024.0;  // KiB -> MiB
    // Laid out by hand, a row to two lines: clang-format would give each field a line of its own.
    // clang-format off
    const std::vector<Row> rows = {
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

    // How busy the machine was: other work on a shared machine stretches the times and, less
    // so, the ratios.
    double load[3] = {};
    char loadText[64] = "unknown";
    if (getloadavg(load, 3) == 3)
        std::snprintf(loadText, sizeof loadText, "%.2f %.2f %.2f (1, 5, 15 min)", load[0], load[1], load[2]);
    std::printf("\nmachine: %d cores, %s; load average at the end of the run %s\n", usableCores(), cpuModel().c_str(),
                loadText);
    std::printf("driver: %s\n", driver.c_str());
    std::printf("%-44s %-30s %-30s %7s  %-12s %s\n", "figure", "variant A", "variant B", "ratio", "goal", "met?");
    Verdict verdict;
    for (const Row& row : rows) {
        const bool judged = row.goal != Goal::information;
        const auto a = figures().find(row.a.key);
        const auto b = figures().find(row.b.key);
        // Filtered out of this run, or failed (Google Benchmark has printed why).
        if (a == figures().end() || b == figures().end()) {
            std::printf("%-44s %-30s %-30s %7s  %-12s %s\n", row.figure, row.a.label, row.b.label, "-", "not measured",
                        "-");
            ++verdict.unmeasured;
            continue;
        }
        const double va = a->second * row.scale;
        const double vb = b->second * row.scale;
        char cellA[64], cellB[64], ratio[16] = "-", goal[32] = "info", met[8] = "-";
        const char* space = *row.unit ? " " : "";
        std::snprintf(cellA, sizeof cellA, "%s %.3g%s%s", row.a.label, va, space, row.unit);
        std::snprintf(cellB, sizeof cellB, "%s %.3g%s%s", row.b.label, vb, space, row.unit);
        if (vb > 0) std::snprintf(ratio, sizeof ratio, "%.2f", va / vb);
        bool ok = true;
        switch (row.goal) {
        case Goal::ratioAtMost:
            std::snprintf(goal, sizeof goal, "<= %.2f", row.limit);
            ok = vb > 0 && va / vb <= row.limit;
            break;
        case Goal::differenceAtMost:
            std::snprintf(goal, sizeof goal, "A-B <= %g %s", row.limit, row.unit);
            ok = va - vb <= row.limit;
            break;
        case Goal::zero:
            std::snprintf(goal, sizeof goal, "A = 0");
            ok = va == 0;
            break;
        case Goal::information: break;
        }
        if (judged) {
            std::snprintf(met, sizeof met, "%s", ok ? "yes" : "NO");
            ++verdict.goals;
            verdict.met += ok;
        }
        if (!ok) {
            verdict.missed.append(verdict.missed.empty() ? "" : "; ").append(row.figure).append(": ").append(cellA);
            verdict.missed.append(" against ").append(cellB);
            if (row.goal == Goal::ratioAtMost) verdict.missed.append(", ").append(ratio);
            verdict.missed.append(" (goal ").append(goal).append(")");
            verdict.countMissed = verdict.countMissed || row.goal == Goal::zero;
        }
        std::printf("%-44s %-30s %-30s %7s  %-12s %s\n", row.figure, cellA, cellB, ratio, goal, met);
    }
    return verdict;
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
    const Verdict verdict = printTable(driver);
    const bool wholeRun = filter.empty() || filter == "." || filter == "all";
    if (verdict.unmeasured > 0 && wholeRun)
        std::printf("\nnot measured: %d row%s, whose benchmark failed (see above) or is no longer registered\n",
                    verdict.unmeasured, verdict.unmeasured == 1 ? "" : "s");
    // The last line judges the goals. Times and peak memory move with the load of a shared
    // machine, so missing one of their goals is reported but does not fail the run; a count
    // of allocations does not move with load, and missing it does.
    if (verdict.goals == 0)
        std::printf("\ngoals: none measured\n");
    else if (verdict.met == verdict.goals)
        std::printf("\ngoals: all %d met\n", verdict.goals);
    else
        std::printf("\ngoals: %d of %d met; missed: %s\n", verdict.met, verdict.goals, verdict.missed.c_str());
    return (verdict.unmeasured > 0 && wholeRun) || verdict.countMissed ? 1 : 0;
}
