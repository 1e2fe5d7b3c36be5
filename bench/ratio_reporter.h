#pragma once

// Runs the registered benchmarks and prints, after the usual table, each
// measured case as a ratio to its baseline measured in the same run.
// The pairs (measured case, baseline case) are given to ratioMain by name; a
// counter of a case is named "<case>:<counter>".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorv::bench
{

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            // Aggregates of repeated runs come as "<name>_median" and the like.
            if (!run.error_occurred) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
                for (const auto &[counter, value] : run.counters)
                    m_times[run.benchmark_name() + ":" + counter] = value.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "measured / baseline = ratio (goal)" for each pair.
    int printRatios(const std::vector<std::pair<std::string, std::string>> &pairs, double goal)
    {
        int missed = 0;
        std::printf("\nRatios against the baseline of the same run (goal <= %.2fx):\n", goal);
        for (const auto &[measured, baseline] : pairs) {
            const auto m = m_times.find(measured);
            const auto b = m_times.find(baseline);
            if (m == m_times.end() || b == m_times.end() || b->second <= 0) {
                std::printf("  %-40s not measured\n", measured.c_str());
                continue;
            }
            const double ratio = m->second / b->second;
            missed += ratio > goal;
            std::printf("  %-22s / %-22s %6.2fx  (%s)\n", measured.c_str(), baseline.c_str(), ratio,
                        ratio <= goal ? "goal met" : "goal missed");
        }
        return missed;
    }

private:
    std::map<std::string, double> m_times;
};

// Standard main: runs everything, then prints the ratios of the given pairs.
inline int ratioMain(int argc, char **argv,
                     const std::vector<std::pair<std::string, std::string>> &pairs, double goal)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(pairs, goal);
    benchmark::Shutdown();
    return 0;
}

} // namespace quorv::bench
