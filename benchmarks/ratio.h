// The benchmarks' main: each pair "GROUP/ours" and "GROUP/bare" is reported as usual, then as the
// ratio ours / bare of its real and CPU times, the figure to watch.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// Whether the report is coloured, as --benchmark_color (or BENCHMARK_COLOR) asks: "auto", the
// default, colours only a terminal; any other value is read as the library reads it. Call before
// benchmark::Initialize, which takes the flag out of argv.
inline bool ReportInColour(int argc, char** argv)
{
    const char* const fromEnvironment = std::getenv("BENCHMARK_COLOR");
    std::string value = fromEnvironment != nullptr ? fromEnvironment : "auto";
    const char* const flag = "--benchmark_color=";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
        {
            value = argv[i] + std::strlen(flag);
        }
    }
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (value == "auto")
    {
        const char* const term = std::getenv("TERM");
        return isatty(STDOUT_FILENO) != 0 && term != nullptr && *term != '\0' &&
               std::strcmp(term, "dumb") != 0;
    }
    if (value.size() == 1)
    {
        return std::isalnum(static_cast<unsigned char>(value[0])) && value != "0" && value != "f" &&
               value != "n";
    }
    return value != "false" && value != "no" && value != "off";
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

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
    const bool colour = ReportInColour(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter(colour);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
