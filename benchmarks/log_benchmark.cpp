// One log line at an enabled and at a suppressed level, next to the same line written straight to
// a file stream and flushed.
#include "benchmarks/ratio.h"
#include "engine/log.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

const char* const fileName = "benchmark-log.txt";
const std::string line = "ODEPhysics - GetBodyPosition - Body doesn't exist";

void LogEnabled(benchmark::State& state)
{
    OpenLog(fileName);
    SetLogLevel(Debug);
    for (auto _ : state)
    {
        Log(line, Warning);
    }
    CloseLog();
}

void StreamEnabled(benchmark::State& state)
{
    std::ofstream stream(fileName, std::ios::out | std::ios::app);
    for (auto _ : state)
    {
        stream << "Warning: " << line << '\n';
        stream.flush();
    }
}

void LogSuppressed(benchmark::State& state)
{
    OpenLog(fileName);
    SetLogLevel(Message);
    for (auto _ : state)
    {
        Log(line, Warning);
    }
    SetLogLevel(Debug);
    CloseLog();
}

// The level test written where the line is made.
void StreamSuppressed(benchmark::State& state)
{
    std::ofstream stream(fileName, std::ios::out | std::ios::app);
    int maxLevel = Message;
    benchmark::DoNotOptimize(maxLevel);
    for (auto _ : state)
    {
        if (Warning <= maxLevel)
        {
            stream << "Warning: " << line << '\n';
            stream.flush();
        }
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("log enabled/ours", LogEnabled);
    benchmark::RegisterBenchmark("log enabled/bare", StreamEnabled);
    benchmark::RegisterBenchmark("log suppressed/ours", LogSuppressed);
    benchmark::RegisterBenchmark("log suppressed/bare", StreamSuppressed);
    const int result = RunBenchmarksWithRatios(argc, argv);
    std::remove(fileName);
    return result;
}
