// cube_field's listing as the program writes it: generateField into std::cout, every line
// flushed with std::endl, with standard output a pipe (drained by a reader), a regular
// file or /dev/null.
#include "bench.h"
#include "field.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <thread>
#include <utility>

namespace {

// Points descriptor 1 at target for the life of this object, as a shell redirection would
// before the program starts; std::cout and stdio stay as they are.
class StandardOutputTo {
public:
    explicit StandardOutputTo(int target)
    {
        std::cout.flush();
        std::fflush(stdout);
        saved = dup(1);
        dup2(target, 1);
    }
    ~StandardOutputTo()
    {
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    StandardOutputTo(const StandardOutputTo&) = delete;
    StandardOutputTo& operator=(const StandardOutputTo&) = delete;

private:
    int saved;
};

// beforeEach runs inside the clock too; it is one system call against 5001 writes.
// cppcheck-suppress [constParameter, constParameterReference] ; the range-for over state needs its non-const begin()
void measureListing(benchmark::State& state, int target, const std::function<void()>& beforeEach)
{
    FieldPositions positions{};
    const StandardOutputTo redirect(target);
    std::uint64_t seed = 1;
    for (auto _ : state) {
        if (beforeEach) beforeEach();
        std::mt19937_64 engine(seed++);
        generateField(engine, std::cout, positions);
        benchmark::DoNotOptimize(positions.data());
    }
}

void listingToPipe(benchmark::State& state)
{
    int ends[2];
    if (pipe(ends) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    std::thread reader([readEnd = ends[0]] {
        char buffer[1 << 16];
        while (read(readEnd, buffer, sizeof buffer) > 0) {
        }
        close(readEnd);
    });
    measureListing(state, ends[1], {});
    close(ends[1]);
    reader.join();
}

void listingToFile(benchmark::State& state)
{
    const harness::TempDir scratch;
    const int fd = open((scratch.path() / "listing").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Each listing starts an empty file, as `cube_field > file` does.
    measureListing(state, fd, [fd] {
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
    });
    close(fd);
}

void listingToDevNull(benchmark::State& state)
{
    const int fd = open("/dev/null", O_WRONLY);
    measureListing(state, fd, {});
    close(fd);
}

const bool registered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> targets[] = {
        {"listing/pipe", listingToPipe}, {"listing/file", listingToFile}, {"listing/devnull", listingToDevNull}};
    for (const auto& [name, function] : targets)
        benchmark::RegisterBenchmark(name, function)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    return true;
}();

} // namespace
