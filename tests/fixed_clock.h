// A program's wall clock stopped at a chosen instant, so that cube_field, which seeds its
// field from that clock, draws a field the test knows. Debian's libfaketime, preloaded into
// the program, answers every wall-clock read with that instant to the nanosecond, and
// leaves the monotonic clock that GLFW's timer reads running.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testSupport {

// Environment entries for RunningProgram::start that stop the program's wall clock at
// `nanoseconds` since the epoch.
std::vector<std::string> frozenClock(std::int64_t nanoseconds);

} // namespace testSupport
