// Test helper: points the engine log at a fresh scratch file and reads back what was written.
#pragma once

#include "engine/log.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

class LogLines
{
public:
    explicit LogLines(const std::string& fileName = "input-log.txt") : path(fileName)
    {
        std::remove(path.c_str());
        OpenLog(path);
    }
    ~LogLines()
    {
        CloseLog();
        std::remove(path.c_str());
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // Every line written since the last Take, without line ends; forgets them.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
        {
            lines.push_back(line);
        }
        std::vector<std::string> fresh(lines.begin() + static_cast<long>(seen), lines.end());
        seen = lines.size();
        return fresh;
    }

private:
    const std::string path;
    std::size_t seen = 0;
};
