// A counting operator new for the whole benchmark program; only threads that asked for
// counting are counted.
#include "allocation_count.h"

#include <glad/gl.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

} // namespace

// GCC sees the free() below pair with a new expression it inlined elsewhere and warns;
// here new and delete are malloc and free by construction.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (countingAllocations) ++allocationCount;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

long allocationsDuring(int frames, const std::function<void()>& frame)
{
    allocationCount = 0;
    countingAllocations = true;
    for (int i = 0; i < frames; ++i) {
        frame();
        glFinish();
    }
    countingAllocations = false;
    return allocationCount;
}
