// Frame cost on the real driver: the shared drawScene of both programs against the
// reference frames, and the heap allocations drawScene makes.
#include "allocation_count.h"
#include "bench.h"
#include "fixed_scenes.h"
#include "frame_comparison.h"
#include "in_process_viewer.h"
#include "reference_frames.h"
#include "scene.h"
#include "viewer.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The light still moves while drawScene runs (it places the marker after all the cubes),
// so shading may differ in its last bits and the marker's edges by a pixel: a few thousand
// pixels by more than two levels at the most. A cube turned by one degree more changes far
// more.
constexpr harness::FrameTolerance sameDraws{2, 0, (inProcess::frameWidth * inProcess::frameHeight) / 200};

// Throws unless `drawOther`, started with the clock at `lightTime`, draws the same picture
// as drawScene started there; `what` names it in the message.
void requireSamePicture(inProcess::InProcessViewer& drawing, const SceneValues& scene, double lightTime,
                        const std::function<void()>& drawOther, const std::string& what)
{
    const harness::Image reference = drawing.draw(scene, lightTime);
    glfwSetTime(lightTime);
    drawOther();
    const harness::Image other = inProcess::readBack();
    int lit = 0;
    for (std::size_t pixel = 0; pixel < reference.rgb.size(); pixel += 3)
        lit += reference.rgb[pixel] + reference.rgb[pixel + 1] + reference.rgb[pixel + 2] > 0;
    if (lit < reference.width * reference.height / 100) throw std::runtime_error("drawScene draws next to nothing");
    const harness::FrameDifference difference = harness::compareFrames(other, reference, sameDraws);
    if (difference.differing > sameDraws.pixels)
        throw std::runtime_error(what + " draws another picture: " + std::to_string(difference.differing) +
                                 " pixels differ");
}

// What a scene's frames are drawn with: drawScene's model matrices, and the two floors.
struct SceneFrames {
    SceneFrames(const Viewer& viewer, const SceneValues& scene)
        : models(modelMatrices(scene)), required(viewer, scene), cached(viewer, scene)
    {
    }

    std::vector<glm::mat4> models;
    RequiredWorkFrame required;
    CachedLocationsFrame cached;
};

struct Scene {
    SceneValues values;
    SceneFrames frames;
};

// The window, the viewer as setupViewer builds it, and both programs' frames, made once
// for the whole run on the bench display: warm, so that no pipeline is compiled inside a
// measurement, and checked to draw drawScene's picture. GLFW's timer runs, as in the
// programs.
struct Frames {
    inProcess::InProcessViewer drawing{benchDisplay()};
    const Viewer& viewer = drawing.viewer();
    Scene onField{inProcess::fixedScene(inProcess::Program::cubeField), {viewer, onField.values}};
    Scene onCubes{cubeScene, {viewer, onCubes.values}};
    InstancedFrame instanced{onField.frames.cached, drawing.dataDir()};

    Frames()
    {
        const std::pair<const Scene*, const char*> scenes[] = {{&onField, "cube_field"}, {&onCubes, "cube_scene"}};
        for (int i = 0; i < 3; ++i) {
            for (const auto& [scene, program] : scenes) {
                drawScene(viewer, scene->values, scene->frames.models);
                scene->frames.required.draw();
                scene->frames.cached.draw();
            }
            instanced.draw();
            glFinish();
        }
        // Each picture from where the cached-location floor keeps its light: where the clock
        // put it when that floor was made.
        for (const auto& [scene, program] : scenes) {
            const SceneFrames& floors = scene->frames;
            const std::string named = std::string("the ") + program;
            requireSamePicture(
                drawing, scene->values, floors.cached.lightTime, [&floors] { floors.required.draw(); },
                named + " required-work floor");
            requireSamePicture(
                drawing, scene->values, floors.cached.lightTime, [&floors] { floors.cached.draw(); },
                named + " cached-location floor");
        }
        requireSamePicture(
            drawing, onField.values, onField.frames.cached.lightTime, [this] { instanced.draw(); },
            "the instanced cube_field frame");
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

struct FrameVariant {
    const char* name;
    Frame frame;
    bool allocations; // whose heap allocations are counted too
};

const FrameVariant variants[] = {
    {"cube_field/real", [](const Frames& f) { drawScene(f.viewer, f.onField.values, f.onField.frames.models); }, true},
    {"cube_field/required", [](const Frames& f) { f.onField.frames.required.draw(); }, true},
    {"cube_field/cached", [](const Frames& f) { f.onField.frames.cached.draw(); }, false},
    {"cube_field/instanced", [](const Frames& f) { f.instanced.draw(); }, false},
    {"cube_scene/real", [](const Frames& f) { drawScene(f.viewer, f.onCubes.values, f.onCubes.frames.models); }, true},
    {"cube_scene/required", [](const Frames& f) { f.onCubes.frames.required.draw(); }, true},
    {"cube_scene/cached", [](const Frames& f) { f.onCubes.frames.cached.draw(); }, false},
};

// Name() gives the whole name: RegisterBenchmark takes a const char* in Google Benchmark 1.7
// (Debian 12) and a std::string in 1.9 (Debian 13), Name() a std::string in both.
bool registerFrameBenchmarks()
{
    for (const FrameVariant& variant : variants) {
        const std::string name = variant.name;
        benchmark::RegisterBenchmark("frame", measureFrames, variant.frame)
            ->Name("frame/" + name)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
        if (variant.allocations)
            benchmark::RegisterBenchmark("allocations", countAllocations, variant.frame)
                ->Name("allocations/" + name)
                ->Iterations(1)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
    }
    return true;
}

const bool registered = registerFrameBenchmarks();

} // namespace
