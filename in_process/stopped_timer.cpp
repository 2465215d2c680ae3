// GLFW's timer, stopped, for the tests and the reference-frame tool, which draw frames in
// their own process: the viewer reads the light's time from glfwGetTime (twice per light
// position, and for cube_field once before and once after its 5000 draws), and a running
// timer would move the light between those reads by however long this process was kept
// from running. Linked into the executable, these two take the place of the library's own
// for every call from our code; glfwSetTime chooses the time, and it stays there. The
// benchmarks keep the running timer: they measure drawScene as the programs run it.
#include <GLFW/glfw3.h>

namespace {

double stoppedTime = 0.0;

} // namespace

void glfwSetTime(double time) { stoppedTime = time; }

double glfwGetTime() { return stoppedTime; }
