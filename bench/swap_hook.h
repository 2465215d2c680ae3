// The glfwSwapBuffers that a preloaded probe puts in place of GLFW's own: it swaps, then
// tells the probe how many swaps there have been.
#pragma once

// Each probe's own: called after every swap, with the swaps so far (1 after the first).
void afterSwap(long swaps);

// The whole number in the environment variable `name`, or `fallback` where it is unset.
long numberFromEnvironment(const char* name, long fallback);
