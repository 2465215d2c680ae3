// Frame cost on the real driver: the shared drawScene of both programs against the
// reference frames, and the heap allocations drawScene makes.
#include "allocation_count.h"
#include "bench.h"
#include "field.h"
#include "reference_frames.h"
#include "scene.h"
#include "viewer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

struct Scene {
    SceneValues values;
    FloorFrame floor;
};

// The window, the viewer as setupViewer builds it, and both programs' frames, made once
// for the whole run: warm, so that no pipeline is compiled inside a measurement, and
// checked to draw drawScene's picture.
struct Frames {
    GLFWwindow* window;
    Viewer viewer;
    FieldPositions field = benchField();
    Scene onField{fieldScene(field), {viewer, onField.values}};
    Scene onCubes{cubeScene, {viewer, onCubes.values}};
    InstancedFrame instanced{onField.floor};

    Frames() : window(openOnBenchDisplay()), viewer(setupViewer())
    {
        driverDescription = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + ", OpenGL " +
                            reinterpret_cast<const char*>(glGetString(GL_VERSION));
        for (int i = 0; i < 3; ++i) {
            drawScene(viewer, onField.values);
            onField.floor.draw();
            instanced.draw();
            drawScene(viewer, onCubes.values);
            onCubes.floor.draw();
            glFinish();
        }
        requireSamePicture(viewer, onField.values, onField.floor, [this] { onField.floor.draw(); },
                           "the cube_field floor");
        requireSamePicture(viewer, onField.values, onField.floor, [this] { instanced.draw(); },
                           "the instanced cube_field frame");
        requireSamePicture(viewer, onCubes.values, onCubes.floor, [this] { onCubes.floor.draw(); },
                           "the cube_scene floor");
    }

    ~Frames()
    {
        glfwDestroyWindow(window);
        glfwTerminate();
    }
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;

    static GLFWwindow* openOnBenchDisplay()
    {
        harness::useDisplayInProcess(benchDisplay());
        // The data files sit beside the programs in the build tree.
        if (chdir(harness::programPath("cube_scene").parent_path().c_str()) != 0)
            throw std::runtime_error("no build directory");
        GLFWwindow* window = openWindow();
        if (!window) throw std::runtime_error("no OpenGL 4.6 core context");
        return window;
    }
};

// Made on first use; a failure skips every frame benchmark with its reason.
const Frames* frames(benchmark::State& state)
{
    try {
        static const Frames built;
        return &built;
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

using Frame = void (*)(const Frames&);

// Per frame, with glFinish inside the clock so that the driver's work is counted.
void measureFrames(benchmark::State& state, Frame frame)
{
    const Frames* built = frames(state);
    if (!built) return;
    for (auto _ : state) {
        frame(*built);
        glFinish();
    }
}

// Heap allocations during 100 frames, as the counter "allocations".
void countAllocations(benchmark::State& state, Frame frame)
{
    const Frames* built = frames(state);
    if (!built) return;
    // A zero means something only if the counter sees an allocation that certainly happens.
    if (allocationsDuring(1, [] { benchmark::DoNotOptimize(std::string(64, 'x').data()); }) == 0) {
        state.SkipWithError("the allocation counter sees nothing");
        return;
    }
    long allocations = 0;
    for (auto _ : state) allocations = allocationsDuring(100, [&] { frame(*built); });
    state.counters["allocations"] = static_cast<double>(allocations);
}

// cppcheck sees no use of the members because the table is walked by a range-for.
struct FrameVariant {
    const char* name; // cppcheck-suppress unusedStructMember
    Frame frame;      // cppcheck-suppress unusedStructMember
};

const FrameVariant variants[] = {
    {"cube_field/real", [](const Frames& f) { drawScene(f.viewer, f.onField.values); }},
    {"cube_field/floor", [](const Frames& f) { f.onField.floor.draw(); }},
    {"cube_field/instanced", [](const Frames& f) { f.instanced.draw(); }},
    {"cube_scene/real", [](const Frames& f) { drawScene(f.viewer, f.onCubes.values); }},
    {"cube_scene/floor", [](const Frames& f) { f.onCubes.floor.draw(); }},
};

// Name() gives the whole name: RegisterBenchmark takes a const char* in Google Benchmark 1.7
// (Debian 12) and a std::string in 1.9 (Debian 13), Name() a std::string in both.
const bool registered = [] {
    for (const FrameVariant& variant : variants) {
        const std::string name = variant.name;
        benchmark::RegisterBenchmark("frame", measureFrames, variant.frame)
            ->Name("frame/" + name)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(9)
            ->ReportAggregatesOnly(true);
        if (name.find("instanced") == std::string::npos)
            benchmark::RegisterBenchmark("allocations", countAllocations, variant.frame)
                ->Name("allocations/" + name)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
    }
    return true;
}();

} // namespace
