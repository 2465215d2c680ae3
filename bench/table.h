// The table a benchmark run closes with: each figure a ratio of two variants measured in the
// same run, with its goal and whether it was met, and a last line that judges the goals.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Every figure of the run by its key: a median, a counter or a count.
using Figures = std::map<std::string, double>;

struct Variant {
    const char* label;
    std::string key;
};

// A ratio of times, or a difference of memory, moves with the load of a shared machine; a
// count, of allocations or of instructions, does not.
enum class Goal : std::uint8_t { ratioAtMost, countRatioAtMost, differenceAtMost, zero, information };

struct Row {
    const char* figure;
    Variant a;
    Variant b;
    const char* unit;
    double scale; // from the stored figure to the unit shown
    Goal goal;
    double limit;
};

// Prints the machine, the driver and the table of `rows` with their figures, then the line
// that judges the goals. Returns the exit status: 1 if a goal on a count was missed, or if
// in a run of everything (`wholeRun`) a row found no figures; else 0, since a missed goal on
// time or memory says as much about the machine's load as about the code.
int printTable(const std::vector<Row>& rows, const Figures& figures, const std::string& driver, bool wholeRun);
