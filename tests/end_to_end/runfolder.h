// Test helper: a fresh folder for one run of the game, holding its two sounds and a log with one
// line from an earlier run, and the log's lines read back.
#pragma once

#include "tests/support/children.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace runfolder
{

using Lines = std::vector<std::string>;

const Lines StartLines = {"Message: Application Started",
                          "Message: ", "Debug:   System - State Registered InitializingState"};
const Lines EndLines = {"Message: Application Exiting", "Message: "};
const char* const EarlierLine = "Message: a line from an earlier run";
// Logged by every frame of the running state until the first shot.
const char* const RunningLine = "Warning: ODEPhysics - GetBodyPosition - Body doesn't exist";

inline std::string CurrentFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
}

// The folder, named under the working directory, made afresh; a failure to make it fails the
// test, since the run would then find what an earlier one left.
inline std::string Make(const std::string& name)
{
    const std::string folder = CurrentFolder() + "/" + name;
    const int removed = children::Run({"rm", "-rf", folder}, {}, std::chrono::milliseconds(30000));
    EXPECT_EQ(removed, 0) << "rm -rf " << folder;
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    for (const char* sound : {"Tone.wav", "Ding.wav"})
    {
        std::ifstream in(std::string(DORVASK_RUN_DIR) + "/" + sound, std::ios::binary);
        std::ofstream out(folder + "/" + sound, std::ios::binary);
        out << in.rdbuf();
        EXPECT_TRUE(in && out) << "copying " << sound << " into " << folder;
    }
    std::ofstream log(folder + "/Log.txt");
    log << EarlierLine << "\n";
    EXPECT_TRUE(log.flush()) << folder << "/Log.txt";
    return folder;
}

inline Lines ReadLines(const std::string& path)
{
    Lines lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

inline Lines StartingWith(const Lines& lines, const std::string& prefix)
{
    Lines kept;
    for (const std::string& line : lines)
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
        {
            kept.push_back(line);
        }
    }
    return kept;
}

inline Lines Containing(const Lines& lines, const std::string& part)
{
    Lines kept;
    for (const std::string& line : lines)
    {
        if (line.find(part) != std::string::npos)
        {
            kept.push_back(line);
        }
    }
    return kept;
}

// How many times a file that only grows holds the line, read on from where the last count
// stopped; a line still being written counts once it is whole.
class LineCount
{
public:
    LineCount(std::string path, std::string line) : path(std::move(path)), line(std::move(line)) {}

    int Now()
    {
        std::ifstream in(path, std::ios::binary);
        in.seekg(read);
        const std::string added((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::size_t start = 0;
        for (std::size_t end = added.find('\n'); end != std::string::npos;
             start = end + 1, end = added.find('\n', start))
        {
            count += added.compare(start, end - start, line) == 0 ? 1 : 0;
        }
        read += static_cast<std::streamoff>(start);
        return count;
    }

private:
    std::string path;
    std::string line;
    std::streamoff read = 0;
    int count = 0;
};

// Whether the file holds the line, count times over, within the time.
inline bool WaitForLine(const std::string& path, const std::string& line,
                        std::chrono::milliseconds timeout, int count = 1)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    do
    {
        int found = 0;
        for (const std::string& held : ReadLines(path))
        {
            found += held == line ? 1 : 0;
        }
        if (found >= count)
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

} // namespace runfolder
