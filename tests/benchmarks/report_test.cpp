// The benchmark programs as a user runs them: colour only on a terminal or when asked for, and
// the frame benchmark presenting unthrottled on both sides.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// What a program printed and how it ended.
struct Output
{
    std::string text;
    int code = -1;
};

// Runs the program with the arguments, standard output into a pipe.
Output ThroughAPipe(const std::string& program, const std::string& arguments)
{
    Output output;
    FILE* pipe = popen((program + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
    {
        return output;
    }
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    {
        output.text.append(buffer, count);
    }
    const int status = pclose(pipe);
    output.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// Runs the program on a pseudo-terminal of an xterm, with the environment variables added.
Output OnATerminal(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {})
{
    Output output;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
    {
        return output;
    }
    if (child == 0)
    {
        setenv("TERM", "xterm", 1);
        for (const std::string& variable : environment)
        {
            putenv(const_cast<char*>(variable.c_str()));
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
        {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    char buffer[4096];
    ssize_t count = 0;
    // The read fails once the program has closed the terminal.
    while ((count = read(terminal, buffer, sizeof buffer)) > 0)
    {
        output.text.append(buffer, static_cast<std::size_t>(count));
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    output.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

bool Coloured(const std::string& text)
{
    return text.find("\x1b[") != std::string::npos;
}

// A short run of one pair, enough for its report and ratio.
const std::string quickRun = "--benchmark_filter=suppressed --benchmark_min_time=0.001";

TEST(BenchmarkReport, ColourGoesOnlyToATerminalUnlessAskedFor)
{
    struct Case
    {
        const char* what;
        bool onTerminal;
        const char* colourFlag; // empty for none
        const char* environment;
        bool coloured;
    };
    // clang-format off
    const Case cases[] = {
        // what                             terminal  flag                        environment              coloured
        {"a pipe",                          false,    "",                         "",                      false},
        {"a pipe, colour asked",            false,    "--benchmark_color=true",   "",                      true},
        {"a pipe, auto",                    false,    "--benchmark_color=auto",   "",                      false},
        {"a terminal",                      true,     "",                         "",                      true},
        {"a terminal, no colour asked",     true,     "--benchmark_color=false",  "",                      false},
        {"a terminal, no colour by 'no'",   true,     "--benchmark_color=no",     "",                      false},
        {"a terminal, environment says no", true,     "",                         "BENCHMARK_COLOR=false", false},
        {"a dumb terminal",                 true,     "",                         "TERM=dumb",             false},
    };
    // clang-format on
    for (const Case& row : cases)
    {
        Output output;
        if (row.onTerminal)
        {
            std::vector<std::string> arguments{"--benchmark_filter=suppressed",
                                               "--benchmark_min_time=0.001"};
            if (*row.colourFlag != '\0')
            {
                arguments.push_back(row.colourFlag);
            }
            std::vector<std::string> environment;
            if (*row.environment != '\0')
            {
                environment.push_back(row.environment);
            }
            output = OnATerminal(LOG_BENCHMARK, arguments, environment);
        }
        else
        {
            output = ThroughAPipe(LOG_BENCHMARK, quickRun + " " + row.colourFlag);
        }
        EXPECT_EQ(output.code, 0) << row.what;
        EXPECT_NE(output.text.find("log suppressed/ours"), std::string::npos) << row.what;
        EXPECT_NE(output.text.find("ours / bare"), std::string::npos) << row.what;
        EXPECT_EQ(Coloured(output.text), row.coloured) << row.what << ":\n" << output.text;
    }
}

// The last word of the first line that starts with the text, or "" without such a line.
std::string LastWordOfLine(const std::string& text, const std::string& start)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.compare(0, start.size(), start) == 0)
        {
            std::istringstream words(line);
            std::string word;
            std::string last;
            while (words >> word)
            {
                last = word;
            }
            return last;
        }
    }
    return "";
}

TEST(BenchmarkReport, TheFramePresentsUnthrottledOnBothSidesAndSaysSo)
{
    const Output output = ThroughAPipe(FRAME_BENCHMARK, "--benchmark_min_time=0.001");
    ASSERT_EQ(output.code, 0) << output.text;
    EXPECT_NE(output.text.find("swap interval: 0 "), std::string::npos) << output.text;
    EXPECT_EQ(LastWordOfLine(output.text, "frame/ours"), "0") << output.text;
    EXPECT_EQ(LastWordOfLine(output.text, "frame/bare"), "0") << output.text;
    EXPECT_FALSE(Coloured(output.text));
}

} // namespace
