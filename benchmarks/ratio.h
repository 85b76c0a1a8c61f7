// The benchmarks' main: each pair "GROUP/ours" and "GROUP/bare" is reported as usual, then as the
// ratio ours / bare of its real and CPU times, the figure to watch.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // With repetitions only the median counts; without, the one run.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (run.error_occurred || (aggregate && run.aggregate_name != "median"))
            {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            const std::size_t slash = name.rfind('/');
            if (slash == std::string::npos)
            {
                continue;
            }
            Times& times = groups[name.substr(0, slash)][name.substr(slash + 1)];
            if (aggregate || !times.fromMedian)
            {
                times = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), aggregate};
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-24s %12s %12s\n", "ours / bare", "real time", "CPU time");
        for (auto& group : groups)
        {
            auto ours = group.second.find("ours");
            auto bare = group.second.find("bare");
            if (ours == group.second.end() || bare == group.second.end() ||
                bare->second.real <= 0.0 || bare->second.cpu <= 0.0)
            {
                continue;
            }
            std::printf("%-24s %12.3f %12.3f\n", group.first.c_str(),
                        ours->second.real / bare->second.real, ours->second.cpu / bare->second.cpu);
        }
        std::fflush(stdout);
    }

private:
    struct Times
    {
        double real = 0.0;
        double cpu = 0.0;
        bool fromMedian = false;
    };
    std::map<std::string, std::map<std::string, Times>> groups;
};

// Runs the registered benchmarks with the ratio report; the answer for main.
inline int RunBenchmarksWithRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
