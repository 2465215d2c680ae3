// Running the real programs as a user would, for the tests, make run's headless runner and
// the benchmarks: a private virtual X server, a scratch working directory (that never
// outlives the run), a child process with its output captured, and the window seen from
// outside (its title, size, pixels, presented frames, keys, close request).
#pragma once

#include "display.h"
#include "files.h"
#include "process.h"
#include "scratch.h"
#include "window.h"
