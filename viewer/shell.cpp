// Start-up, the frame loop and shutdown.
#include "viewer.h"

#include "mesh.h"
#include "texture.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Standard output is for whoever cares to read it; it must neither end the program nor
// land anywhere else. A descriptor 0-2 that we were started without would be taken by the
// next file opened (the X connection, a shader file), and the listing written into it, so
// each gets /dev/null. A reader that went away, or a file that reached its size limit
// (ulimit -f), makes writes fail, as a full disk does, instead of killing us.
void guardStandardStreams()
{
    int fd = 0;
    do fd = open("/dev/null", O_RDWR);
    while (fd >= 0 && fd <= 2);
    if (fd > 2) close(fd);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// Xlib's own handlers print on standard error and call exit(), whose clean-up races the
// GL driver's worker threads and can crash. Losing the X server or an X protocol error
// ends the program the same way, with status 1, but reported on standard output and
// without running the clean-up.
[[noreturn]] void endOnX(const std::string& reason)
{
    std::cout << reason << std::endl;
    _exit(1);
}

int onXError(Display* display, XErrorEvent* event)
{
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    endOnX(std::string("X error: ") + text);
}

int onXConnectionLost(Display*) { endOnX("lost the connection to the X server"); }

// GLFW keeps the reason for its last failure; nothing is printed until we ask for it.
GLFWwindow* fail(const char* step, GLFWwindow* window = nullptr)
{
    const char* description = nullptr;
    glfwGetError(&description);
    std::cout << step << ": " << (description ? description : "no reason given") << std::endl;
    if (window) glfwDestroyWindow(window);
    glfwTerminate();
    return nullptr;
}

} // namespace

GLFWwindow* openWindow()
{
    glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_X11);
    if (!glfwInit()) return fail("could not initialise GLFW");

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 6);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(1280, 720, "title", nullptr, nullptr);
    if (!window) return fail("could not create a window with an OpenGL 4.6 core context");
    // input() looks at Escape once per frame; a press and release that both come within one
    // frame would leave the key up by then. Sticky keys keep the press until it is read.
    glfwSetInputMode(window, GLFW_STICKY_KEYS, GLFW_TRUE);

    glfwMakeContextCurrent(window);
    if (!gladLoaderLoadGL()) return fail("could not load the OpenGL entry points", window);
    return window;
}

Viewer setupViewer()
{
    Viewer viewer{Shader(vertexShaderFile, fragmentShaderFile), {}, 0};
    viewer.shader.use();
    viewer.mesh = createCubeMesh();
    viewer.surfaceTexture = loadSurfaceTexture();
    glEnable(GL_DEPTH_TEST);
    viewer.shader.use();
    viewer.shader.setInt("texture0", 0);
    return viewer;
}

void input(GLFWwindow* window)
{
    if (glfwGetKey(window, GLFW_KEY_ESCAPE) == GLFW_PRESS) glfwSetWindowShouldClose(window, GLFW_TRUE);
}

int runViewer(const SceneValues& scene, const std::function<void()>& beforeFrames)
{
    guardStandardStreams();
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXConnectionLost);
    GLFWwindow* window = openWindow();
    if (!window) return 1;

    const Viewer viewer = setupViewer();
    if (beforeFrames) beforeFrames();
    // cube_field's placements exist only once beforeFrames has filled them.
    const std::vector<glm::mat4> models = modelMatrices(scene);
    runFrames(window, [&] { drawScene(viewer, scene, models); });
    return 0;
}

void runFrames(GLFWwindow* window, const std::function<void()>& draw)
{
    while (!glfwWindowShouldClose(window)) {
        glfwPollEvents();
        input(window);
        draw();
        glfwSwapBuffers(window);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
}
