// Preloaded into a program that callgrind runs with instrumentation and collection off
// (frame_instructions): collection starts on the calling thread, the program's main thread,
// after buffer swap CUBES_COUNT_FROM, and the counts are written out after each swap from
// then on, one part a frame with its events, its drawing and its swap. After swap
// CUBES_COUNT_TO the process ends at once.
#include "swap_hook.h"

#include <dlfcn.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

void afterSwap(long swaps)
{
    static const long from = numberFromEnvironment("CUBES_COUNT_FROM", 1);
    static const long to = numberFromEnvironment("CUBES_COUNT_TO", from + 1);
    if (swaps == from) {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_TOGGLE_COLLECT;
    } else if (swaps > from) {
        CALLGRIND_DUMP_STATS;
    }
    if (swaps >= to) _exit(0);
}

// What sin and cos cost depends on the angle, and so on how long the run has taken to reach
// a frame: every read of GLFW's timer still reads it, but answers 0, so that each frame of
// each run places the light alike.
extern "C" double glfwGetTime()
{
    using GetTime = double (*)();
    static const GetTime realGetTime = reinterpret_cast<GetTime>(dlsym(RTLD_NEXT, "glfwGetTime"));
    realGetTime();
    return 0.0;
}
