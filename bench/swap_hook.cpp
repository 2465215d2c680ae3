// GLFW's swap, found behind the probe, and the count of swaps handed to the probe.
#include "swap_hook.h"

#include <dlfcn.h>

#include <cstdlib>

struct GLFWwindow;

long numberFromEnvironment(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text ? std::atol(text) : fallback;
}

extern "C" void glfwSwapBuffers(GLFWwindow* window)
{
    using Swap = void (*)(GLFWwindow*);
    static const Swap realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
    static long swaps = 0;

    realSwap(window);
    afterSwap(++swaps);
}
