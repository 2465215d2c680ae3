// What the benchmark files share: the one private X server of the run, and the driver's
// name for the closing table.
#pragma once

#include "harness.h"

#include <string>

// Started on first use; the frame benchmarks draw on it and the spawned programs open
// their windows on it.
harness::VirtualDisplay& benchDisplay();

// Named by the frame benchmarks once their context exists, e.g. "zink (llvmpipe ...)".
extern std::string driverDescription;
