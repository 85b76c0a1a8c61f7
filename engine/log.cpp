// The log's file handling and line format.
#include "engine/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::ofstream* logStream = nullptr;
int maxLogLevel = 3;

void OpenLog(const std::string& fileName)
{
    CloseLog();
    errno = 0;
    logStream = new std::ofstream(fileName, std::ios::out | std::ios::app);
    if (!logStream->is_open())
    {
        // The log cannot tell of its own loss; the stream stays, failed, and takes lines in vain.
        const int reason = errno;
        std::fprintf(stderr, "Log - failed to open \"%s\": %s\n", fileName.c_str(),
                     reason != 0 ? std::strerror(reason) : "reason unknown");
        std::fflush(stderr);
    }
}

void CloseLog()
{
    if (logStream == nullptr)
    {
        return;
    }
    logStream->close();
    delete logStream;
    logStream = nullptr;
}

void SetLogLevel(int maxLevel)
{
    maxLogLevel = maxLevel;
}

bool LogEnabled(int level)
{
    return logStream != nullptr && level <= maxLogLevel && level >= Message && level <= Debug;
}

void Log(const std::string& message, int level)
{
    if (!LogEnabled(level))
    {
        return;
    }
    static const char* const prefixes[] = {"Message: ", "Warning: ", "!!Error: ", "Debug:   "};
    *logStream << prefixes[level] << message << '\n';
    logStream->flush();
}
