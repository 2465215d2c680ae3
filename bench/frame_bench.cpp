// Frame cost on the real driver: the shared drawScene against a floor that issues the same
// draws with the matrices worked out once and the uniform locations cached, and, for
// comparison, the same cubes in one instanced draw. Also counts the heap allocations that
// drawScene makes.
#include "bench.h"
#include "field.h"
#include "viewer.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Only allocations made on a thread that asked for counting are counted, so the driver's
// own worker threads do not show up as ours.
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

} // namespace

// GCC sees the free() below pair with a new expression it inlined elsewhere and warns;
// here new and delete are malloc and free by construction.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (countingAllocations) ++allocationCount;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// cube_scene's placement table, and both programs' scene values.
const glm::vec3 scenePositions[10] = {
    {0.0f, 0.0f, 0.0f},   {2.0f, 5.0f, -15.0f}, {-1.5f, -2.2f, -2.5f}, {-3.8f, -2.0f, -12.3f},
    {2.4f, -0.4f, -3.5f}, {-1.7f, 3.0f, -7.5f}, {1.3f, -2.0f, -2.5f},  {1.5f, 2.0f, -2.5f},
    {1.5f, 0.2f, -1.5f},  {-1.3f, 1.0f, -1.5f},
};

FieldPositions fixedField()
{
    FieldPositions positions{};
    std::mt19937_64 engine(20261221);
    std::ostream nowhere(nullptr);
    generateField(engine, nowhere, positions);
    return positions;
}

// The same frame as drawScene with nothing left to work out per frame: every matrix and
// uniform location is ready before the first frame.
class FloorFrame {
public:
    FloorFrame(const Viewer& viewer, const SceneValues& scene) : viewer(viewer)
    {
        const unsigned int program = viewer.shader.programId;
        for (const char* name : {"view", "projection", "lightPos", "lightColor", "objectColor", "viewPos"})
            frameLocations.push_back(glGetUniformLocation(program, name));
        modelLocation = glGetUniformLocation(program, "model");
        view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -3.0f));
        projection = glm::perspective(glm::radians(45.0f), 1.7777778f, 0.1f, scene.farPlane);
        lightTime = glfwGetTime();
        light = lightPosition();
        viewerPosition = scene.viewerPosition;
        const glm::vec3 axis(1.0f, 0.3f, 0.5f);
        for (std::uint16_t i = 0; i < scene.count; ++i)
            models.push_back(glm::rotate(glm::translate(glm::mat4(1.0f), scene.positions[i]),
                                         glm::radians(scene.rotationStep * static_cast<float>(i)), axis));
        marker = glm::translate(glm::mat4(1.0f), light);
    }

    // Clear, texture, program and the six frame uniforms, with cached locations.
    void begin(unsigned int program, const std::vector<int>& locations) const
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, viewer.surfaceTexture);
        glUseProgram(program);
        const glm::vec3 white(1.0f), grey(0.2f);
        glUniformMatrix4fv(locations[0], 1, GL_FALSE, glm::value_ptr(view));
        glUniformMatrix4fv(locations[1], 1, GL_FALSE, glm::value_ptr(projection));
        glUniform3fv(locations[2], 1, glm::value_ptr(light));
        glUniform3fv(locations[3], 1, glm::value_ptr(white));
        glUniform3fv(locations[4], 1, glm::value_ptr(grey));
        glUniform3fv(locations[5], 1, glm::value_ptr(viewerPosition));
    }

    void drawMarker() const
    {
        glUseProgram(viewer.shader.programId);
        glBindVertexArray(viewer.mesh.lightVao);
        glUniformMatrix4fv(modelLocation, 1, GL_FALSE, glm::value_ptr(marker));
        glDrawArrays(GL_TRIANGLES, 0, 36);
    }

    void draw() const
    {
        begin(viewer.shader.programId, frameLocations);
        glBindVertexArray(viewer.mesh.cubeVao);
        for (const glm::mat4& model : models) {
            glUniformMatrix4fv(modelLocation, 1, GL_FALSE, glm::value_ptr(model));
            glDrawArrays(GL_TRIANGLES, 0, 36);
        }
        drawMarker();
    }

    const Viewer& viewer;
    std::vector<int> frameLocations;
    int modelLocation;
    glm::mat4 view, projection, marker;
    double lightTime; // GLFW's clock when the light was placed
    glm::vec3 light, viewerPosition;
    std::vector<glm::mat4> models;
};

// The lit cubes in one draw: each instance reads its model matrix from a storage buffer.
// The fragment stage is the programs' own.
const char* const instancedVertexSource = R"(#version 460 core
layout (location = 0) in vec3 position;
layout (location = 1) in vec2 texCoord;
layout (location = 2) in vec3 normal;
layout (std430, binding = 0) readonly buffer Models { mat4 models[]; };
uniform mat4 view;
uniform mat4 projection;
out vec3 worldPosition;
out vec2 surfaceCoord;
out vec3 worldNormal;
void main()
{
    mat4 model = models[gl_InstanceID];
    vec4 world = model * vec4(position, 1.0);
    worldPosition = world.xyz;
    surfaceCoord = texCoord;
    worldNormal = mat3(model) * normal;
    gl_Position = projection * view * world;
}
)";

class InstancedFrame {
public:
    explicit InstancedFrame(const FloorFrame& floor) : floor(floor)
    {
        const std::string fragmentSource = harness::readFile("Shaders/OG_F.glsl");
        const char* sources[] = {instancedVertexSource, fragmentSource.c_str()};
        const unsigned int stages[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
        program = glCreateProgram();
        for (int i = 0; i < 2; ++i) {
            const unsigned int shader = glCreateShader(stages[i]);
            glShaderSource(shader, 1, &sources[i], nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        int linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) throw std::runtime_error("the instanced program does not link");
        for (const char* name : {"view", "projection", "lightPos", "lightColor", "objectColor", "viewPos"})
            locations.push_back(glGetUniformLocation(program, name));
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "texture0"), 0);

        glGenBuffers(1, &modelBuffer);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, modelBuffer);
        glBufferData(GL_SHADER_STORAGE_BUFFER,
                     static_cast<GLsizeiptr>(floor.models.size() * sizeof(glm::mat4)), floor.models.data(),
                     GL_STATIC_DRAW);
    }

    void draw() const
    {
        floor.begin(program, locations);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, modelBuffer);
        glBindVertexArray(floor.viewer.mesh.cubeVao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 36, static_cast<GLsizei>(floor.models.size()));
        floor.drawMarker();
    }

private:
    const FloorFrame& floor;
    unsigned int program = 0;
    unsigned int modelBuffer = 0;
    std::vector<int> locations;
};

std::vector<unsigned char> readFrame()
{
    std::vector<unsigned char> pixels(std::size_t{1280} * 720 * 4);
    glFinish();
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// A floor measures the same work only if it draws the same picture as drawScene, with the
// clock set back to when the floor placed its light. The light still moves while drawScene
// runs (it places the marker after all the cubes), so shading may differ in its last bits
// and the marker's edges by a pixel; a cube turned by one degree more changes far more.
void expectSamePicture(const Viewer& viewer, const SceneValues& scene, const FloorFrame& floor,
                       const std::function<void()>& drawFloor, const std::string& what)
{
    glfwSetTime(floor.lightTime);
    drawScene(viewer, scene);
    const std::vector<unsigned char> reference = readFrame();
    drawFloor();
    const std::vector<unsigned char> other = readFrame();
    std::size_t lit = 0;
    std::size_t differing = 0;
    for (std::size_t pixel = 0; pixel < reference.size(); pixel += 4) {
        bool differs = false;
        for (std::size_t channel = pixel; channel < pixel + 3; ++channel)
            differs = differs || std::abs(reference[channel] - other[channel]) > 2;
        differing += differs;
        lit += reference[pixel] + reference[pixel + 1] + reference[pixel + 2] > 0;
    }
    const std::size_t pixels = reference.size() / 4;
    if (lit < pixels / 100) throw std::runtime_error("drawScene draws next to nothing");
    if (differing > pixels / 200)
        throw std::runtime_error(what + " draws another picture: " + std::to_string(differing) + " pixels differ");
}

long allocationsDuring(int frames, const std::function<void()>& frame)
{
    allocationCount = 0;
    countingAllocations = true;
    for (int i = 0; i < frames; ++i) {
        frame();
        glFinish();
    }
    countingAllocations = false;
    return allocationCount;
}

struct Scene {
    SceneValues values;
    FloorFrame floor;
};

// The window, the viewer as setupViewer builds it, and both programs' frames, made once
// for the whole run; warm, so that no pipeline is compiled inside a measurement.
struct Frames {
    GLFWwindow* window;
    Viewer viewer;
    FieldPositions field = fixedField();
    Scene fieldScene{{field.data(), fieldSize, 24.3f, 200.0f, glm::vec3(0.0f, 0.0f, -10.0f)}, {viewer, fieldScene.values}};
    Scene cubeScene{{scenePositions, 10, 20.0f, 100.0f, glm::vec3(0.0f, 0.0f, -3.0f)}, {viewer, cubeScene.values}};
    InstancedFrame instanced{fieldScene.floor};

    Frames() : window(openOnBenchDisplay()), viewer(setupViewer())
    {
        driverDescription = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + ", OpenGL " +
                            reinterpret_cast<const char*>(glGetString(GL_VERSION));
        for (int i = 0; i < 3; ++i) {
            drawScene(viewer, fieldScene.values);
            fieldScene.floor.draw();
            instanced.draw();
            drawScene(viewer, cubeScene.values);
            cubeScene.floor.draw();
            glFinish();
        }
        expectSamePicture(viewer, fieldScene.values, fieldScene.floor, [this] { fieldScene.floor.draw(); },
                          "the cube_field floor");
        expectSamePicture(viewer, fieldScene.values, fieldScene.floor, [this] { instanced.draw(); },
                          "the instanced cube_field frame");
        expectSamePicture(viewer, cubeScene.values, cubeScene.floor, [this] { cubeScene.floor.draw(); },
                          "the cube_scene floor");

        // A zero below means something only if the counter sees an allocation that
        // certainly happens.
        if (allocationsDuring(1, [] {
                std::string text(64, 'x');
                benchmark::DoNotOptimize(text.data());
            }) == 0)
            throw std::runtime_error("the allocation counter sees nothing");
        for (Scene* scene : {&fieldScene, &cubeScene}) {
            const std::string name = scene == &fieldScene ? "cube_field" : "cube_scene";
            recordFigure("allocations/" + name + "/real",
                         static_cast<double>(allocationsDuring(100, [&] { drawScene(viewer, scene->values); })));
            recordFigure("allocations/" + name + "/floor",
                         static_cast<double>(allocationsDuring(100, [&] { scene->floor.draw(); })));
        }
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

Frames& frames()
{
    static Frames built;
    return built;
}

// Per frame, with glFinish inside the clock so that the driver's work is counted.
void measureFrames(benchmark::State& state, void (*frame)(const Frames&))
{
    const Frames* built = nullptr;
    try {
        built = &frames();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        frame(*built);
        glFinish();
    }
}

// cppcheck sees no use of the members because the table is walked by a range-for.
struct FrameVariant {
    const char* name;             // cppcheck-suppress unusedStructMember
    void (*frame)(const Frames&); // cppcheck-suppress unusedStructMember
};

const FrameVariant variants[] = {
    {"frame/cube_field/real", [](const Frames& f) { drawScene(f.viewer, f.fieldScene.values); }},
    {"frame/cube_field/floor", [](const Frames& f) { f.fieldScene.floor.draw(); }},
    {"frame/cube_field/instanced", [](const Frames& f) { f.instanced.draw(); }},
    {"frame/cube_scene/real", [](const Frames& f) { drawScene(f.viewer, f.cubeScene.values); }},
    {"frame/cube_scene/floor", [](const Frames& f) { f.cubeScene.floor.draw(); }},
};

const bool registered = [] {
    for (const FrameVariant& variant : variants)
        benchmark::RegisterBenchmark(variant.name, measureFrames, variant.frame)
            ->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
    return true;
}();

} // namespace
