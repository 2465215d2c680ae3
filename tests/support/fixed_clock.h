// A program's wall clock stopped at a chosen instant, so that cube_field, which seeds its
// field from that clock, draws a field the test knows. Debian's libfaketime, preloaded into
// the program, answers every wall-clock read with that instant to the nanosecond, and
// unless asked leaves the monotonic clock that GLFW's timer reads running. The clock the
// tests stop it at, chosenClock, is the fixed field's (in_process/fixed_scenes.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testSupport {

// Whether GLFW's timer runs. Stopped, glfwGetTime() stays 0 and the light never moves from
// its place at time 0, so every frame is the same.
enum class Timer { running, stopped };

// Environment entries for RunningProgram::start that stop the program's wall clock at
// `nanoseconds` since the epoch.
std::vector<std::string> frozenClock(std::int64_t nanoseconds, Timer timer = Timer::running);

} // namespace testSupport
