// Test helper: points the engine log at a fresh scratch file for the life of the object and
// reads its lines back.
#pragma once

#include "engine/log.h"

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class LogCapture
{
public:
    // The file is named relative to the working directory, which is the test's scratch folder.
    explicit LogCapture(const std::string& fileName = "capture-log.txt") : path(fileName)
    {
        std::remove(path.c_str());
        OpenLog(path);
    }
    ~LogCapture()
    {
        CloseLog();
        std::remove(path.c_str());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line written so far, without line ends.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
        {
            lines.push_back(line);
        }
        return lines;
    }

    // The lines written since the last Take, without line ends; later Takes skip them.
    std::vector<std::string> Take()
    {
        const std::vector<std::string> all = Lines();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(seen), all.end());
        seen = all.size();
        return fresh;
    }

    // The whole file as written, line ends included.
    std::string Text() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const std::string path;

private:
    std::size_t seen = 0;
};
