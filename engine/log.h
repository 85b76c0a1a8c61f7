// The engine's one diagnostic channel: lines appended to a text file, each with a level prefix.
#pragma once

#include <fstream>
#include <string>

enum LogLevel
{
    Message = 0,
    Warning = 1,
    Error = 2,
    Debug = 3
};

// The open log file, or null while the log is closed. Owned by OpenLog and CloseLog.
extern std::ofstream* logStream;
// The highest level that is written; 3 (everything) unless SetLogLevel changed it.
extern int maxLogLevel;

// Closes an open log, then opens fileName for appending, creating it when missing. Never waits: a
// named pipe that nobody reads fails to open. A pipe's reader that opened it first gets every line
// from the first to CloseLog, and end of file only then. A file that fails to open is reported
// once, on standard error with the system's reason; its lines are lost.
void OpenLog(const std::string& fileName);
// Closes the file; the log writes nothing until the next OpenLog.
void CloseLog();
// Stored unchecked; levels above it are not written.
void SetLogLevel(int maxLevel);
// True when Log would write a line of this level now: the log is open, the level is at most the
// maximum and it is one of the four levels. Lets a caller skip building a line that is dropped.
bool LogEnabled(int level);
// Writes the level's nine-character prefix, the message and a line end, flushed at once. Nothing
// is written while the log is closed, above the maximum level, or for a level outside 0 to 3.
// The first write that fails (the pipe's reader left, the disk is full) is reported once, on
// standard error with the system's reason, and the lines after it are lost until the next
// OpenLog; the program goes on. A pipe whose reader left ends the process instead unless SIGPIPE
// is ignored, as the program's entry does.
void Log(const std::string& message, int level);
