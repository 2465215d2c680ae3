// The viewer core that cube_scene and cube_field both run: window and context, the cube
// mesh, the surface texture and the per-frame drawing. A program supplies only its
// placement list and scene values.
#pragma once

#include "shader.h"

#include <GLFW/glfw3.h>
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>

// The per-program part of a frame.
struct SceneValues {
    const glm::vec3* positions; // placement list, drawn in index order
    std::uint16_t count;
    float rotationStep;         // degrees per cube index
    float farPlane;
    glm::vec3 viewerPosition;   // sent as "viewPos"
};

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

// 36 vertices of a unit cube: position, texture coordinate, normal.
extern const float vertices[288];

// Creates the 1280 x 720 window with a current OpenGL 4.6 core context and loads the GL
// entry points. On failure prints one line naming the step and GLFW's reason, terminates
// GLFW and returns nullptr.
GLFWwindow* openWindow();

// Builds the shader program, the mesh and the texture and sets the fixed GL state.
Viewer setupViewer();

CubeMesh createCubeMesh();
unsigned int loadSurfaceTexture();

void input(GLFWwindow* window);

// The light circles the origin in the plane y = 0, one turn every 2 pi seconds.
glm::vec3 lightPosition();

// Draws one frame into the back buffer; renderFrame also presents it.
void drawScene(const Viewer& viewer, const SceneValues& scene);
void renderFrame(GLFWwindow* window, const Viewer& viewer, const SceneValues& scene);

// The whole program: start-up, then frames until Escape or a close request. beforeFrames
// runs as the last start-up step. Returns the process exit status.
int runViewer(const SceneValues& scene, const std::function<void()>& beforeFrames = {});
