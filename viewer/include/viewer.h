// The viewer core that cube_scene and cube_field both run: window and context, the cube
// mesh, the surface texture and the per-frame drawing. A program supplies only its
// placement list and scene values.
#pragma once

#include "data_files.h"
#include "scene_values.h"
#include "shader.h"

#include <GLFW/glfw3.h>
#include <glm/glm.hpp>

#include <functional>
#include <vector>

// Every lit cube and the marker are drawn from the same vertices: two triangles a face.
constexpr int cubeVertexCount = 36;

struct CubeMesh {
    unsigned int cubeVao;
    unsigned int lightVao;
    unsigned int cubeVbo;
};

// Everything start-up builds once the context is current.
struct Viewer {
    Shader shader;
    CubeMesh mesh;
    unsigned int surfaceTexture;
};

// Creates the 1280 x 720 window with a current OpenGL 4.6 core context and loads the GL
// entry points. On failure prints one line naming the step and GLFW's reason, terminates
// GLFW and returns nullptr.
GLFWwindow* openWindow();

// Builds the shader program, the mesh and the texture and sets the fixed GL state.
Viewer setupViewer();

// Escape, held now or pressed since the last call, asks the window to close.
void input(GLFWwindow* window);

// What every frame of both programs shares, and the matrices made of it.
inline const glm::vec3 lightColor(1.0f, 1.0f, 1.0f);
inline const glm::vec3 objectColor(0.2f, 0.2f, 0.2f);
// The eye sits at (0, 0, 3) looking down -z.
glm::mat4 viewMatrix();
// 45 degrees high, near 0.1; the aspect stays 16:9 whatever the window.
glm::mat4 projectionMatrix(float farPlane);
// Each cube of the scene in index order: moved to its place, turned by its index times the
// step about (1, 0.3, 0.5) about its own centre. The placements never change while frames are
// drawn, so these are worked out once, when the placements exist.
std::vector<glm::mat4> modelMatrices(const SceneValues& scene);
// The light circles the origin in the plane y = 0, one turn every 2 pi seconds.
glm::vec3 lightPosition();

// Draws one frame into the back buffer: the scene's cubes with `models`, its modelMatrices.
void drawScene(const Viewer& viewer, const SceneValues& scene, const std::vector<glm::mat4>& models);

// The whole program: start-up, then frames until Escape or a close request. beforeFrames
// runs as the last start-up step. Returns the process exit status.
int runViewer(const SceneValues& scene, const std::function<void()>& beforeFrames = {});

// The frame loop: until Escape or a close request, events, keys, one frame by `draw` and
// its presentation; then the window is destroyed and GLFW terminated.
void runFrames(GLFWwindow* window, const std::function<void()>& draw);
