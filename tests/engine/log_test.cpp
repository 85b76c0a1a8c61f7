// The log's line format, level filter and file handling.
#include "tests/support/logcapture.h"
#include "tests/support/pipereader.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>

namespace
{

struct LevelCase
{
    int maxLevel;
    int level;
    const char* expected; // the whole file after one Log("text", level)
};

const LevelCase levelCases[] = {
    // max  level  expected
    {3, -1, ""},
    {3, 0, "Message: text\n"},
    {3, 1, "Warning: text\n"},
    {3, 2, "!!Error: text\n"},
    {3, 3, "Debug:   text\n"},
    {3, 4, ""},
    {3, 7, ""},
    {1, 0, "Message: text\n"},
    {1, 1, "Warning: text\n"},
    {1, 2, ""},
    {1, 3, ""},
    {-1, -1, ""},
    {-1, 0, ""},
    {7, 3, "Debug:   text\n"},
    {7, 4, ""},
    {7, 7, ""},
    {7, -1, ""},
};

TEST(Log, LevelsAgainstMaximumLevels)
{
    for (const LevelCase& row : levelCases)
    {
        LogCapture capture;
        SetLogLevel(row.maxLevel);
        // The query that callers use to skip building a line agrees with the writer.
        EXPECT_EQ(LogEnabled(row.level), *row.expected != '\0')
            << "max " << row.maxLevel << ", level " << row.level;
        Log("text", row.level);
        EXPECT_EQ(capture.Text(), row.expected)
            << "max " << row.maxLevel << ", level " << row.level;
    }
    SetLogLevel(3);
}

TEST(Log, EveryPrefixIsNineCharacters)
{
    LogCapture capture;
    for (int level = 0; level <= 3; ++level)
    {
        Log("x", level);
    }
    for (const std::string& line : capture.Lines())
    {
        EXPECT_EQ(line.find('x'), 9u) << line;
    }
}

TEST(Log, EmptyMessageWritesThePrefixAlone)
{
    LogCapture capture;
    Log("", Message);
    EXPECT_EQ(capture.Text(), "Message: \n");
}

TEST(Log, MessageWithLineEndSpansLinesWithOnePrefix)
{
    LogCapture capture;
    Log("first\nsecond", Warning);
    EXPECT_EQ(capture.Text(), "Warning: first\nsecond\n");
}

TEST(Log, ClosedLogWritesNothing)
{
    const std::string path = "closed-log.txt";
    std::remove(path.c_str());
    Log("before open", Error);
    EXPECT_EQ(logStream, nullptr);
    EXPECT_FALSE(LogEnabled(Error));
    OpenLog(path);
    EXPECT_TRUE(LogEnabled(Error));
    Log("while open", Error);
    CloseLog();
    EXPECT_EQ(logStream, nullptr);
    EXPECT_FALSE(LogEnabled(Error));
    Log("after close", Error);
    CloseLog(); // a second close does nothing

    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "!!Error: while open\n");
    std::remove(path.c_str());
}

TEST(Log, AppendsAcrossOpensAndKeepsEarlierContent)
{
    const std::string path = "append-log.txt";
    {
        std::ofstream earlier(path, std::ios::trunc);
        earlier << "earlier run\n";
    }
    OpenLog(path);
    Log("one", Message);
    OpenLog(path); // closes the first stream, then appends again
    Log("two", Message);
    CloseLog();

    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "earlier run\nMessage: one\nMessage: two\n");
    std::remove(path.c_str());
}

TEST(Log, CreatesMissingFileAndFlushesEachLine)
{
    const std::string path = "fresh-log.txt";
    std::remove(path.c_str());
    OpenLog(path);
    Log("visible before close", Debug);
    {
        std::ifstream in(path);
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "Debug:   visible before close");
    }
    CloseLog();
    std::remove(path.c_str());
}

TEST(Log, AFileThatCannotOpenIsReportedOnceOnStandardErrorAndItsLinesAreLost)
{
    rmdir("folder-log.txt");
    ASSERT_EQ(mkdir("folder-log.txt", 0755), 0);
    std::remove("fresh-log.txt");
    const struct
    {
        const char* path;
        int reason; // 0: the file opens and nothing is reported
    } rows[] = {
        // clang-format off
        // path                      reason
        {"folder-log.txt",           EISDIR},
        {"no-such-folder/Log.txt",   ENOENT},
        {"fresh-log.txt",            0},
        // clang-format on
    };
    for (const auto& row : rows)
    {
        const std::string expected = row.reason == 0
                                         ? std::string()
                                         : std::string("Log - failed to open \"") + row.path +
                                               "\": " + std::strerror(row.reason) + "\n";
        testing::internal::CaptureStderr();
        OpenLog(row.path);
        Log("one", Error);
        Log("two", Message);
        const bool kept = logStream != nullptr;
        CloseLog();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << row.path;
        EXPECT_TRUE(kept) << row.path;
    }
    struct stat folder = {};
    ASSERT_EQ(stat("folder-log.txt", &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(rmdir("folder-log.txt"), 0) << "the folder is no longer empty";
    std::ifstream fresh("fresh-log.txt");
    std::string all((std::istreambuf_iterator<char>(fresh)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "!!Error: one\nMessage: two\n");
    std::remove("fresh-log.txt");
}

// OpenLog on a named pipe, run aside with a deadline: a hung open fails the test instead of
// holding it. It is released by opening the pipe's other end, which the caller closes after
// CloseLog; -1 when the open kept its deadline.
int OpenLogWithin(const std::string& path, std::chrono::seconds deadline)
{
    auto opening = std::async(std::launch::async, [&path] { OpenLog(path); });
    if (opening.wait_for(deadline) == std::future_status::ready)
    {
        return -1;
    }
    const int release = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    opening.wait();
    return release;
}

TEST(Log, ANamedPipeWithoutAReaderIsRefusedAtOnceAndOneWithAReaderCarriesTheLines)
{
    const std::string path = "pipe-log.txt";
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);

    testing::internal::CaptureStderr();
    const int released = OpenLogWithin(path, std::chrono::seconds(10));
    Log("lost", Error);
    const bool kept = logStream != nullptr;
    CloseLog();
    EXPECT_EQ(released, -1) << "OpenLog waited for a reader";
    close(released);
    EXPECT_TRUE(kept);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Log - failed to open \"" + path + "\": " + std::strerror(ENXIO) + "\n");

    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenLogWithin(path, std::chrono::seconds(10)), -1);
    Log("through the pipe", Warning);
    CloseLog();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    char buffer[256] = {};
    const ssize_t got = read(reader, buffer, sizeof buffer - 1);
    close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0),
              "Warning: through the pipe\n");

    struct stat pipe = {};
    ASSERT_EQ(stat(path.c_str(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
    std::remove(path.c_str());
}

// Writes to a pipe nobody reads fail with EPIPE, as in the game, instead of ending the test.
class BrokenPipesIgnored
{
public:
    BrokenPipesIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &saved);
    }
    ~BrokenPipesIgnored() { sigaction(SIGPIPE, &saved, nullptr); }
    BrokenPipesIgnored(const BrokenPipesIgnored&) = delete;
    BrokenPipesIgnored& operator=(const BrokenPipesIgnored&) = delete;

private:
    struct sigaction saved = {};
};

// A reader such as a shell's cat, there before the program opens its log, once had the log's
// first look at the pipe as its only writer: closed again before the stream opened, it left the
// reader at end of file now and then (one start in two for cat, far fewer for a thread), and
// every line after went nowhere.
TEST(Log, ANamedPipesBlockingReaderThereFirstGetsEveryLineToTheEnd)
{
    const std::string path = "read-pipe-log.txt";
    const BrokenPipesIgnored ignored;
    for (int run = 1; run <= 1000; ++run)
    {
        std::remove(path.c_str());
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        PipeReader reader(path);
        ASSERT_TRUE(reader.Waiting()) << "run " << run << ": the reader never opened the pipe";
        testing::internal::CaptureStderr();
        OpenLog(path);
        Log("first", Message);
        Log("second", Warning);
        Log("last", Error);
        CloseLog();
        const bool finished = reader.Finished(std::chrono::seconds(10));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "run " << run;
        ASSERT_TRUE(finished) << "run " << run << ": the reader never met end of file";
        ASSERT_EQ(reader.Text(), "Message: first\nWarning: second\n!!Error: last\n")
            << "run " << run;
    }
    std::remove(path.c_str());
}

// When the writes start to fail the log says so once, and the next log opened writes again.
TEST(Log, AWriteThatFailsIsReportedOnceAndTheNextLogWritesAgain)
{
    const BrokenPipesIgnored ignored;
    const struct
    {
        const char* what;
        const char* path;
        bool pipeReaderLeaves; // else the file refuses every write
        int reason;
    } rows[] = {
        // clang-format off
        // what                     path                  pipeReaderLeaves  reason
        {"disk full",               "/dev/full",          false,            ENOSPC},
        {"the pipe's reader left",  "left-pipe-log.txt",  true,             EPIPE},
        // clang-format on
    };
    const std::string next = "next-log.txt";
    for (const auto& row : rows)
    {
        std::remove(next.c_str());
        int reader = -1;
        if (row.pipeReaderLeaves)
        {
            std::remove(row.path);
            ASSERT_EQ(mkfifo(row.path, 0644), 0) << row.what;
            reader = open(row.path, O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0) << row.what;
        }
        testing::internal::CaptureStderr();
        OpenLog(row.path);
        if (row.pipeReaderLeaves)
        {
            Log("read", Message);
            char buffer[64] = {};
            const ssize_t got = read(reader, buffer, sizeof buffer - 1);
            EXPECT_STREQ(got > 0 ? buffer : "", "Message: read\n") << row.what;
            close(reader);
        }
        Log("one", Error);
        Log("two", Warning);
        Log("three", Message);
        const bool kept = LogEnabled(Message);
        OpenLog(next);
        Log("written again", Message);
        CloseLog();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Log - failed to write \"") + row.path +
                      "\": " + std::strerror(row.reason) + "\n")
            << row.what;
        EXPECT_TRUE(kept) << row.what << ": the log closed itself";
        std::ifstream in(next);
        const std::string all((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        EXPECT_EQ(all, "Message: written again\n") << row.what;
        if (row.pipeReaderLeaves)
        {
            std::remove(row.path);
        }
    }
    std::remove(next.c_str());
}

int OpenDescriptors()
{
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    while (folder != nullptr && readdir(folder) != nullptr)
    {
        ++count;
    }
    if (folder != nullptr)
    {
        closedir(folder);
    }
    return count;
}

// While the log is open it holds the stream's one descriptor, and after CloseLog none, whatever
// it opened to look at the file first.
TEST(Log, TheLogHoldsOneDescriptorWhileOpenAndNoneOnceClosed)
{
    const std::string pipe = "held-pipe-log.txt";
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    rmdir("held-folder-log.txt");
    ASSERT_EQ(mkdir("held-folder-log.txt", 0755), 0);
    const struct
    {
        const char* what;
        const char* path;
        bool withReader;
        int whileOpen; // descriptors more than before OpenLog
    } rows[] = {
        // clang-format off
        // what                       path                     withReader  whileOpen
        {"a file",                    "held-file-log.txt",     false,      1},
        {"a pipe with a reader",      "held-pipe-log.txt",     true,       1},
        {"a pipe without a reader",   "held-pipe-log.txt",     false,      0},
        {"a folder",                  "held-folder-log.txt",   false,      0},
        // clang-format on
    };
    for (const auto& row : rows)
    {
        const int reader = row.withReader ? open(row.path, O_RDONLY | O_NONBLOCK) : -1;
        testing::internal::CaptureStderr();
        const int before = OpenDescriptors();
        OpenLog(row.path);
        Log("line", Message);
        const int whileOpen = OpenDescriptors() - before;
        CloseLog();
        const int afterClose = OpenDescriptors() - before;
        testing::internal::GetCapturedStderr();
        if (reader >= 0)
        {
            close(reader);
        }
        EXPECT_EQ(whileOpen, row.whileOpen) << row.what << ": descriptors more while open";
        EXPECT_EQ(afterClose, 0) << row.what << ": descriptors more after CloseLog";
    }
    std::remove("held-file-log.txt");
    std::remove(pipe.c_str());
    rmdir("held-folder-log.txt");
}

} // namespace
