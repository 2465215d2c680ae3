// frame_instructions: the instructions the drawing thread executes a frame, for cube_scene
// and cube_field against the required-work floor (floor_frames), a figure the machine's load
// does not move. Each program runs under valgrind's callgrind with instrumentation off until
// the preloaded instruction probe turns it on after the warm-up frames and writes out each
// frame's counts apart; callgrind counts each thread apart, and the main thread is the one
// that issues every GL call. The figure of a program is its median frame.
#include "harness.h"
#include "in_process_viewer.h"
#include "table.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The first frames fill the driver's pools, cube_field's for about 7 frames and cube_scene's
// for about 12, each then costing several times what it costs afterwards.
constexpr int warmUpFrames = 15;
constexpr int countedFrames = 30;

// A program of the build directory and its arguments, whose count is kept under `key`.
struct Run {
    std::string key;
    std::vector<std::string> command;
};

// The drawing thread's instructions in each counted frame.
struct Count {
    double median;
    double least;
    double most;
};

// The total of the "summary:" line of one of callgrind's files, or -1 if it has none.
double summaryOf(const std::filesystem::path& file)
{
    std::ifstream counts(file);
    std::string line;
    while (std::getline(counts, line))
        if (line.rfind("summary: ", 0) == 0) return std::stod(line.substr(9));
    return -1;
}

// The counted frames of `run`, on an X server of its own: on one they shared, the other
// programs' windows coming and going moved cube_scene's count by 1 %. The probe ends the
// process with status 0 after the last counted swap; the programs themselves end only on a
// close request, which nothing here sends.
Count countFrames(const Run& run)
{
    const harness::VirtualDisplay display;
    const std::string& name = run.command.front();
    const std::filesystem::path valgrind = harness::installedProgram("valgrind");
    if (valgrind.empty()) throw std::runtime_error("no valgrind on PATH");
    const harness::TempDir counts;
    const std::filesystem::path program = harness::programPath(name);
    std::vector<std::string> environment =
        harness::without(harness::programEnvironment(&display, harness::Driver::zink),
                         {"LD_PRELOAD=", "GLIBC_TUNABLES=", "CUBES_"});
    environment.push_back(std::string("LD_PRELOAD=") + INSTRUCTION_PROBE_PATH);
    // Blocks that the driver's other threads free would go back to the heap the drawing
    // thread allocates from, and each allocation there would then cost what those threads
    // happened to leave: cube_scene's frames spread by a fifth, and its ratio to the floor
    // came out anywhere from 1.01 to 1.04. With room in each thread's own cache for every
    // block it frees, and the probe's timer (it places the light alike in every frame), the
    // median frame of a program is the same to within 0.1 % from run to run.
    environment.push_back("GLIBC_TUNABLES=glibc.malloc.tcache_count=65535");
    environment.push_back("CUBES_COUNT_FROM=" + std::to_string(warmUpFrames));
    environment.push_back("CUBES_COUNT_TO=" + std::to_string(warmUpFrames + countedFrames));
    harness::SpawnOptions options;
    options.standardOutput = harness::discardedOutput;
    options.arguments = {"--tool=callgrind",
                         "--separate-threads=yes",
                         "--collect-atstart=no",
                         "--instr-atstart=no",
                         "--callgrind-out-file=" + (counts.path() / "callgrind.out").string(),
                         program.string()};
    options.arguments.insert(options.arguments.end(), run.command.begin() + 1, run.command.end());

    harness::Process process(valgrind, program.parent_path(), environment, options);
    // About a minute on an idle machine; a loaded one takes longer.
    const std::optional<int> status = process.wait(std::chrono::minutes(30));
    if (!status) throw std::runtime_error(name + " under callgrind did not end: " + process.err());
    if (*status != 0)
        throw std::runtime_error(name + " under callgrind ended with status " + std::to_string(*status) + ": " +
                                 process.err());
    // Frame k's counts are part k, and callgrind names each thread's file by its number: the
    // main thread's part k is "callgrind.out.k-01".
    std::vector<double> frames;
    for (int part = 1; part <= countedFrames; ++part) {
        const double frame = summaryOf(counts.path() / ("callgrind.out." + std::to_string(part) + "-01"));
        if (frame <= 0)
            throw std::runtime_error(name + " under callgrind: no instructions counted in frame " +
                                     std::to_string(warmUpFrames + part) + " on its main thread");
        frames.push_back(frame);
    }
    // Now and then the driver frees a heap of its own on the drawing thread, and one frame
    // costs several times the others: the median leaves such frames out.
    std::sort(frames.begin(), frames.end());
    return {(frames[countedFrames / 2 - 1] + frames[countedFrames / 2]) / 2, frames.front(), frames.back()};
}

} // namespace

int main()
{
    const std::vector<Run> runs = {{"cube_scene", {"cube_scene"}},
                                   {"floor/cube_scene", {"floor_frames", "cube_scene"}},
                                   {"cube_field", {"cube_field"}},
                                   {"floor/cube_field", {"floor_frames", "cube_field"}}};
    Figures figures;
    std::string driver;
    try {
        driver = inProcess::driverDescription(harness::VirtualDisplay());
        // valgrind runs a program's threads one at a time: the four runs go side by side.
        std::vector<std::future<Count>> counting;
        counting.reserve(runs.size());
        for (const Run& run : runs) counting.push_back(std::async(std::launch::async, countFrames, run));
        std::printf("instructions of the drawing thread in each of frames %d to %d, by callgrind:\n", warmUpFrames + 1,
                    warmUpFrames + countedFrames);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            try {
                const Count count = counting[i].get();
                figures[runs[i].key] = count.median;
                std::printf("  %-18s median %9.0f, least %9.0f, most %9.0f\n", runs[i].key.c_str(), count.median,
                            count.least, count.most);
            } catch (const std::exception& failure) {
                std::printf("frame_instructions: %s\n", failure.what());
            }
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "frame_instructions: %s\n", failure.what());
        return 1;
    }

    // clang-format off
    const std::vector<Row> rows = {
        {"instructions a frame (median), cube_scene", {"cube_scene", "cube_scene"},
         {"required-work floor", "floor/cube_scene"}, "M", 1e-6, Goal::countRatioAtMost, 1.05},
        {"instructions a frame (median), cube_field", {"cube_field", "cube_field"},
         {"required-work floor", "floor/cube_field"}, "M", 1e-6, Goal::countRatioAtMost, 1.05},
    };
    // clang-format on
    return printTable(rows, figures, driver, true);
}
