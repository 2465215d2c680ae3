// bare: the least a viewer can be, which start-up and memory are compared with for
// information. The same window, context and shader program as the viewers, presenting
// cleared frames until closed.
#include "viewer.h"

int main()
{
    GLFWwindow* window = openWindow();
    if (!window) return 1;
    const Shader shader(vertexShaderFile, fragmentShaderFile);

    runFrames(window, [] {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    });
    return 0;
}
