// Counts heap allocations (operator new) made on the calling thread while frames are drawn.
#pragma once

#include <functional>

// The allocations of `frames` calls of `frame`, each finished with glFinish. Allocations
// on other threads, the driver's workers among them, are not counted.
long allocationsDuring(int frames, const std::function<void()>& frame);
