// The log's file handling and line format.
#include "engine/log.h"

std::ofstream* logStream = nullptr;
int maxLogLevel = 3;

void OpenLog(const std::string& fileName)
{
    CloseLog();
    logStream = new std::ofstream(fileName, std::ios::out | std::ios::app);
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

void Log(const std::string& message, int level)
{
    if (logStream == nullptr)
    {
        return;
    }
    if (level > maxLogLevel)
    {
        return;
    }
    const char* prefix = nullptr;
    switch (level)
    {
    case Message:
        prefix = "Message: ";
        break;
    case Warning:
        prefix = "Warning: ";
        break;
    case Error:
        prefix = "!!Error: ";
        break;
    case Debug:
        prefix = "Debug:   ";
        break;
    default:
        return;
    }
    *logStream << prefix << message << '\n';
    logStream->flush();
}
