// libfaketime's own settings. Its "@time" form starts the clock there and lets it run, so
// the nanoseconds of two runs differ; a time without "@" stops it. The time is given as
// seconds since the epoch with nine decimals (FAKETIME_FMT=%s), which no time zone shifts.
#include "fixed_clock.h"

#include <cstdio>

namespace testSupport {

std::vector<std::string> frozenClock(std::int64_t nanoseconds, Timer timer)
{
    constexpr std::int64_t perSecond = 1000000000;
    char instant[32];
    std::snprintf(instant, sizeof instant, "%lld.%09lld", static_cast<long long>(nanoseconds / perSecond),
                  static_cast<long long>(nanoseconds % perSecond));
    std::vector<std::string> environment{std::string("LD_PRELOAD=") + FAKETIME_LIBRARY,
                                         std::string("FAKETIME=") + instant, "FAKETIME_FMT=%s"};
    if (timer == Timer::running) environment.emplace_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
#ifdef __SANITIZE_ADDRESS__
    // The sanitized program starts with libfaketime loaded ahead of the ASan runtime, which
    // the runtime refuses unless told not to check. And LeakSanitizer's check at exit, with
    // libfaketime in the process, now and then ends in glibc's "futex facility returned an
    // unexpected error code" abort: these runs leave the leak check to the others.
    environment.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
#endif
    return environment;
}

} // namespace testSupport
