// What the benchmark files share: the one private X server of the run.
#pragma once

#include "harness.h"

// Started on first use; the frame benchmarks draw on it and the spawned programs open
// their windows on it.
harness::VirtualDisplay& benchDisplay();
