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
// The name the open log was given, for the reports of its failures.
std::string logFileName;

// What the probe holds until the stream has opened the file itself: its writer, so that a pipe's
// reader already there never finds the pipe without one and leaves at end of file; and for a
// pipe a reader of its own, so that the stream's open cannot wait should that reader leave anyway.
struct Probe
{
    int writer = -1;
    int reader = -1;
};

// Opens fileName as the stream will, but without waiting: a named pipe that nobody reads fails at
// once (ENXIO) instead of holding the program before its window. Answers 0 or the reason; the
// caller closes what probe holds once the stream is open.
int ProbeWithoutWaiting(const std::string& fileName, Probe* probe)
{
    probe->writer =
        open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (probe->writer < 0)
    {
        return errno;
    }
    struct stat file = {};
    if (fstat(probe->writer, &file) == 0 && S_ISFIFO(file.st_mode))
    {
        probe->reader = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    return 0;
}

void Report(const char* failure, int reason)
{
    std::fprintf(stderr, "Log - failed to %s \"%s\": %s\n", failure, logFileName.c_str(),
                 reason != 0 ? std::strerror(reason) : "reason unknown");
    std::fflush(stderr);
}
} // namespace

void OpenLog(const std::string& fileName)
{
    CloseLog();
    logFileName = fileName;
    Probe probe;
    int reason = ProbeWithoutWaiting(fileName, &probe);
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
    for (int descriptor : {probe.reader, probe.writer})
    {
        if (descriptor >= 0)
        {
            close(descriptor);
        }
    }
    if (!logStream->is_open())
    {
        // The log cannot tell of its own loss; the stream stays, failed, and takes lines in vain.
        Report("open", reason);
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
    // A stream that failed has said so already, at its open or at its first failed write.
    if (!LogEnabled(level) || !logStream->good())
    {
        return;
    }
    static const char* const prefixes[] = {"Message: ", "Warning: ", "!!Error: ", "Debug:   "};
    errno = 0;
    *logStream << prefixes[level] << message << '\n';
    logStream->flush();
    if (!logStream->good())
    {
        Report("write", errno);
    }
}
