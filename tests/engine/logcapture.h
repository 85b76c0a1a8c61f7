// Test helper: points the engine log at a fresh scratch file and reads its lines back.
#pragma once

#include "engine/log.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

class LogCapture
{
public:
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

    // The whole file as written, line ends included.
    std::string Text() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const std::string path;
};
