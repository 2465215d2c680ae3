// Running the real programs as a user would, for the tests, make run's headless runner and
// the benchmarks: a private virtual X server, a scratch working directory (that never
// outlives the run), a child process with its output captured, and the window seen from
// outside (its title, size, pixels, presented frames, keys, close request), and waits for
// what those do in their own time.
#pragma once

#include "display.h"
#include "file_modes.h"
#include "process.h"
#include "program_paths.h"
#include "scratch.h"
#include "temp_dir.h"
#include "wait.h"
#include "window.h"
