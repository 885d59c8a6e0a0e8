#pragma once
// What every benchmark prints: one FIGURE line per measured figure, which
// bench/run.sh gathers into its table, and the median of a run's rounds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace quorvel::bench {

inline void printFigure(const char* name, double value, const char* unit, const char* target = "")
{
    std::printf("FIGURE\t%s\t%.2f\t%s\t%s\n", name, value, unit, target);
    std::fflush(stdout);
}

inline double median(std::vector<double> rounds)
{
    if (rounds.empty())
        return 0;
    std::sort(rounds.begin(), rounds.end());
    const std::size_t mid = rounds.size() / 2;
    return rounds.size() % 2 ? rounds[mid] : (rounds[mid - 1] + rounds[mid]) / 2;
}

// CPU time of the calling thread in milliseconds: what a step costs when
// other work on the machine keeps the wall clock running meanwhile.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The number after `name` on the command line ("--rounds 3"), or `fallback`.
inline long long numberOption(int argc, char** argv, const char* name, long long fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::strtoll(argv[i + 1], nullptr, 10);
    }
    return fallback;
}

} // namespace quorvel::bench
