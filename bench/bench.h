// What the benchmark files share: the one private X server of the run, and the figures
// that the closing table is made from.
#pragma once

#include "harness.h"

#include <string>

// Started on first use; the frame benchmarks draw on it and the spawned programs open
// their windows on it.
harness::VirtualDisplay& benchDisplay();

// A figure measured outside Google Benchmark's runs, under a key of its own.
void recordFigure(const std::string& key, double value);

// Named by the frame benchmarks once their context exists, e.g. "zink (llvmpipe ...)".
extern std::string driverDescription;
