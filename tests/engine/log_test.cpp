// The log's line format, level filter and file handling.
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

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
    OpenLog(path);
    Log("while open", Error);
    CloseLog();
    EXPECT_EQ(logStream, nullptr);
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

TEST(Log, UnopenableFileLosesLinesSilently)
{
    OpenLog("no-such-folder/Log.txt");
    ASSERT_NE(logStream, nullptr);
    Log("lost", Error);
    CloseLog();
    EXPECT_EQ(logStream, nullptr);
}

} // namespace
