// A program's wall clock stopped at a chosen instant, so that cube_field, which seeds its
// field from that clock, draws a field the test knows. Debian's libfaketime, preloaded into
// the program, answers every wall-clock read with that instant to the nanosecond, and
// unless asked leaves the monotonic clock that GLFW's timer reads running.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testSupport {

// A wall clock, 2024-05-01 12:00:00.903210789 UTC, that gives a field whose last listed cube
// shows whole in the lower left, in front of everything near it and mostly clear of the
// marker's path, with several cubes nearer than 25 and more beyond a depth of 101.
constexpr std::int64_t chosenClock = 1714564800903210789;

// Whether GLFW's timer runs. Stopped, glfwGetTime() stays 0 and the light never moves from
// its place at time 0, so every frame is the same.
enum class Timer { running, stopped };

// Environment entries for RunningProgram::start that stop the program's wall clock at
// `nanoseconds` since the epoch.
std::vector<std::string> frozenClock(std::int64_t nanoseconds, Timer timer = Timer::running);

} // namespace testSupport
