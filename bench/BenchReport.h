// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace bench {

// The console report, remembering each benchmark's time per iteration (ms) so the ratios
// the targets speak of can be printed after the run.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            // With repetitions, the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                FMs[run.run_name.str()] = run.GetAdjustedRealTime() * ToMs(run.time_unit);
            // The first repetition fills the entry and its counters and later ones are skipped;
            // the median above then overwrites the time but not the counters. Runs without
            // iterations leave no entry.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !FMs.count(run.benchmark_name())) {
                FMs[run.benchmark_name()] = run.GetAdjustedRealTime() * ToMs(run.time_unit);
                for (const auto& [counter, value] : run.counters)
                    FCounters[run.benchmark_name() + ":" + counter] = value.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Full names carry endings such as /min_time or /iterations, so the first match in sorted
    // order is taken: "Resize/photos1125" finds its own run before "Resize/photos1125_settled", as
    // '/' sorts before '_'. Gives 0 when nothing matches.
    double Ms(const std::string& prefix) const
    {
        for (const auto& [name, ms] : FMs)
            if (name.rfind(prefix, 0) == 0)
                return ms;
        return 0;
    }

    double Counter(const std::string& prefix, const std::string& counter) const
    {
        // Keys read "name:counter", so start and end are matched separately; the length test keeps
        // the subtraction from wrapping below zero.
        for (const auto& [name, value] : FCounters)
            if (name.rfind(prefix, 0) == 0 && name.size() > counter.size() && name.compare(name.size() - counter.size(), counter.size(), counter) == 0)
                return value;
        return 0;
    }

private:
    // The factor to milliseconds: 250 us times 1e-3 gives 0.25. Seconds fall to the default.
    static double ToMs(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1;
        default: return 1000;
        }
    }
    std::map<std::string, double> FMs;
    std::map<std::string, double> FCounters;
};

} // namespace bench
