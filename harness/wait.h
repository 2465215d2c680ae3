// Waiting for something that another process, the X server or the kernel does in its own
// time: the condition looked at again and again until it holds or the time is up.
#pragma once

#include <chrono>
#include <thread>

namespace harness {

// Calls `holds` until it returns true or `timeout` has passed, sleeping `interval` between
// calls; whether it returned true. It is called at least once, even with no time at all, and
// again after the last sleep, however late that ends. To stop early for another reason (the
// process has ended), `holds` returns true and leaves what it saw for its caller to read.
template <typename Holds>
bool waitUntil(std::chrono::milliseconds timeout, std::chrono::milliseconds interval, Holds holds)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (holds()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(interval);
    }
}

} // namespace harness
