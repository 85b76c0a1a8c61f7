// The log's file handling and line format.
#include "engine/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::ofstream* logStream = nullptr;
int maxLogLevel = 3;

namespace
{
// Opens fileName as the stream will, but without waiting: a named pipe that nobody reads fails at
// once (ENXIO) instead of holding the program before its window. Answers 0 or the reason.
int ProbeWithoutWaiting(const std::string& fileName, int* pipeReader)
{
    const int probe =
        open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (probe < 0)
    {
        return errno;
    }
    // The stream's own open waits for a reader; one held here keeps the pipe's reader from
    // leaving in between and making it wait after all.
    struct stat file = {};
    if (fstat(probe, &file) == 0 && S_ISFIFO(file.st_mode))
    {
        *pipeReader = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    close(probe);
    return 0;
}
} // namespace

void OpenLog(const std::string& fileName)
{
    CloseLog();
    int pipeReader = -1;
    int reason = ProbeWithoutWaiting(fileName, &pipeReader);
    if (reason == 0)
    {
        errno = 0;
        logStream = new std::ofstream(fileName, std::ios::out | std::ios::app);
        reason = logStream->is_open() ? 0 : errno;
    }
    else
    {
        // Never opened; it takes lines in vain as a stream that failed to open does.
        logStream = new std::ofstream();
        logStream->setstate(std::ios::failbit);
    }
    if (pipeReader >= 0)
    {
        close(pipeReader);
    }
    if (!logStream->is_open())
    {
        // The log cannot tell of its own loss; the stream stays, failed, and takes lines in vain.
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
