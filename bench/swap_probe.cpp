// Preloaded into a program by the benchmarks: at buffer swap number CUBES_PROBE_SWAPS it
// writes the monotonic time in nanoseconds and VmHWM in KiB to CUBES_PROBE_FILE and ends
// the process at once.
#include "swap_hook.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

long peakResidentKiB()
{
    long kib = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
        std::fclose(status);
    }
    return kib;
}

void report()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long kib = peakResidentKiB();
    if (const char* path = std::getenv("CUBES_PROBE_FILE")) {
        char text[64];
        const int length = std::snprintf(text, sizeof text, "%lld %ld\n",
                                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, kib);
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            if (write(fd, text, static_cast<size_t>(length)) != length) _exit(3);
            close(fd);
        }
    }
    // No exit handlers: the process ends exactly here, as if its run stopped at this swap.
    _exit(0);
}

} // namespace

void afterSwap(long swaps)
{
    static const long target = numberFromEnvironment("CUBES_PROBE_SWAPS", 1);
    if (swaps >= target) report();
}
