// The closing table: the machine, the driver, one line per figure, and the verdict.
#include "table.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The cores this run may use, counted as nproc counts them: from the affinity mask, which
// std::thread::hardware_concurrency ignores.
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                       : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

std::string cpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

// What the table found: rows without figures, and the goals of the measured rows, met and
// missed.
struct Verdict {
    int unmeasured = 0;
    int goals = 0;
    int met = 0;
    std::string missed;       // each missed goal with its figure, "; " between them
    bool countMissed = false; // a goal on a count, which load cannot move, was missed
};

bool onCount(Goal goal) { return goal == Goal::zero || goal == Goal::countRatioAtMost; }
bool onRatio(Goal goal) { return goal == Goal::ratioAtMost || goal == Goal::countRatioAtMost; }

} // namespace

int printTable(const std::vector<Row>& rows, const Figures& figures, const std::string& driver, bool wholeRun)
{
    // How busy the machine was: other work on a shared machine stretches the times and, less
    // so, the ratios.
    double load[3] = {};
    char loadText[64] = "unknown";
    if (getloadavg(load, 3) == 3)
        std::snprintf(loadText, sizeof loadText, "%.2f %.2f %.2f (1, 5, 15 min)", load[0], load[1], load[2]);
    std::printf("\nmachine: %d cores, %s; load average at the end of the run %s\n", usableCores(), cpuModel().c_str(),
                loadText);
    std::printf("driver: %s\n", driver.c_str());
    std::printf("%-44s %-30s %-30s %7s  %-12s %s\n", "figure", "variant A", "variant B", "ratio", "goal", "met?");
    Verdict verdict;
    for (const Row& row : rows) {
        const bool judged = row.goal != Goal::information;
        const auto a = figures.find(row.a.key);
        const auto b = figures.find(row.b.key);
        // Filtered out of this run, or failed (the run has said why above).
        if (a == figures.end() || b == figures.end()) {
            std::printf("%-44s %-30s %-30s %7s  %-12s %s\n", row.figure, row.a.label, row.b.label, "-", "not measured",
                        "-");
            ++verdict.unmeasured;
            continue;
        }
        const double va = a->second * row.scale;
        const double vb = b->second * row.scale;
        char cellA[64], cellB[64], ratio[16] = "-", goal[32] = "info", met[8] = "-";
        const char* space = *row.unit ? " " : "";
        std::snprintf(cellA, sizeof cellA, "%s %.3g%s%s", row.a.label, va, space, row.unit);
        std::snprintf(cellB, sizeof cellB, "%s %.3g%s%s", row.b.label, vb, space, row.unit);
        if (vb > 0) std::snprintf(ratio, sizeof ratio, "%.2f", va / vb);
        bool ok = true;
        switch (row.goal) {
        case Goal::ratioAtMost:
        case Goal::countRatioAtMost:
            std::snprintf(goal, sizeof goal, "<= %.2f", row.limit);
            ok = vb > 0 && va / vb <= row.limit;
            break;
        case Goal::differenceAtMost:
            std::snprintf(goal, sizeof goal, "A-B <= %g %s", row.limit, row.unit);
            ok = va - vb <= row.limit;
            break;
        case Goal::zero:
            std::snprintf(goal, sizeof goal, "A = 0");
            ok = va == 0;
            break;
        case Goal::information: break;
        }
        if (judged) {
            std::snprintf(met, sizeof met, "%s", ok ? "yes" : "NO");
            ++verdict.goals;
            verdict.met += ok;
        }
        if (!ok) {
            verdict.missed.append(verdict.missed.empty() ? "" : "; ").append(row.figure).append(": ").append(cellA);
            verdict.missed.append(" against ").append(cellB);
            if (onRatio(row.goal)) verdict.missed.append(", ").append(ratio);
            verdict.missed.append(" (goal ").append(goal).append(")");
            verdict.countMissed = verdict.countMissed || onCount(row.goal);
        }
        std::printf("%-44s %-30s %-30s %7s  %-12s %s\n", row.figure, cellA, cellB, ratio, goal, met);
    }
    if (verdict.unmeasured > 0 && wholeRun)
        std::printf("\nnot measured: %d row%s, whose benchmark failed (see above) or is no longer registered\n",
                    verdict.unmeasured, verdict.unmeasured == 1 ? "" : "s");
    // The last line judges the goals. Times and peak memory move with the load of a shared
    // machine, so missing one of their goals is reported but does not fail the run; a count
    // (of allocations, of instructions) does not move with load, and missing it does.
    if (verdict.goals == 0)
        std::printf("\ngoals: none measured\n");
    else if (verdict.met == verdict.goals)
        std::printf("\ngoals: all %d met\n", verdict.goals);
    else
        std::printf("\ngoals: %d of %d met; missed: %s\n", verdict.met, verdict.goals, verdict.missed.c_str());
    return (verdict.unmeasured > 0 && wholeRun) || verdict.countMissed ? 1 : 0;
}
