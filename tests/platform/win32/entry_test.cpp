// The process entry hands WinMain this process's instance, no previous instance, the command line
// after the program's name and a show command, and returns WinMain's result as the exit code.
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Declared here so that posix_spawn hands the probe this test's own environment.
extern char** environ;

namespace
{

// What one run of the probe printed on its standard output, and its exit code; exitCode stays -1
// when the spawn failed or the probe did not exit normally.
struct ProbeRun
{
    std::string output;
    int exitCode;
};

// Starts ENTRY_PROBE with the arguments and its standard output sent into a pipe, reads the pipe
// to end of file, then waits for the probe to get its exit code.
ProbeRun RunProbe(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string program = ENTRY_PROBE;
    argv.push_back(&program[0]);
    // posix_spawn takes char* words, so the arguments are copied into strings that live until the
    // spawn is done, leaving the caller's vector untouched.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
    {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);

    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output, and the child closes its copy of
    // the read end.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end before reading; while it held one, read would never see end
    // of file.
    close(pipeEnds[1]);
    ProbeRun run{"", -1};
    char buffer[256];
    ssize_t got = 0;
    // Reading before waitpid lets output larger than the pipe holds reach the test instead of
    // stalling the probe.
    while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
    {
        run.output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    // With no child spawned there is nothing to wait for, so output stays empty and the exit code
    // stays -1.
    if (spawned == 0)
    {
        int status = 0;
        waitpid(child, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// Brackets show empty arguments and ones holding blanks in failure messages: {"", "x"} gives
// "<><x>".
std::string Joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
    {
        text += "<" + argument + ">";
    }
    return text;
}

TEST(ProcessEntry, PassesInstanceCommandLineAndShowCommandAndReturnsTheExitCode)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* commandLine;
        int exitCode;
    };
    // The expected line is the arguments joined by spaces, with quotes around those that are empty
    // or hold a blank; "exit=7" makes the probe return 7.
    const Case cases[] = {
        {{}, "", 0},
        {{"one"}, "one", 0},
        {{"one", "two"}, "one two", 0},
        {{"with blank", "x"}, "\"with blank\" x", 0},
        {{"", "x"}, "\"\" x", 0},
        {{"exit=7"}, "exit=7", 7},
        {{"-a", "exit=0"}, "-a exit=0", 0},
    };
    for (const Case& c : cases)
    {
        ProbeRun run = RunProbe(c.arguments);
        std::string expected =
            "instance=module previous=null show=" + std::to_string(SW_SHOWDEFAULT) + " line=[" +
            c.commandLine + "]\n";
        EXPECT_EQ(run.output, expected) << "arguments " << Joined(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << "arguments " << Joined(c.arguments);
    }
}

TEST(ProcessEntry, InstanceHandleIsOneNonNullValue)
{
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
    // Whatever name is passed, GetModuleHandleW must give back the same handle it gives for null.
    EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(L"other"));
}

TEST(WindowsMacros, WordsOfAMessageParameter)
{
    struct Case
    {
        WPARAM value;
        WORD low;
        WORD high;
    };
    // The 0xffff pair checks that both words keep all sixteen bits.
    const Case cases[] = {
        {MAKEWPARAM(WA_INACTIVE, 0), WA_INACTIVE, 0},
        {MAKEWPARAM(WA_ACTIVE, 0), WA_ACTIVE, 0},
        {MAKEWPARAM(WA_INACTIVE, 1), WA_INACTIVE, 1},
        {MAKEWPARAM(0xffff, 0xffff), 0xffff, 0xffff},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LOWORD(c.value), c.low) << "value 0x" << std::hex << c.value;
        EXPECT_EQ(HIWORD(c.value), c.high) << "value 0x" << std::hex << c.value;
    }
    // MAKELPARAM is checked the same way with an 800 by 600 pair.
    EXPECT_EQ(LOWORD(MAKELPARAM(800, 600)), 800);
    EXPECT_EQ(HIWORD(MAKELPARAM(800, 600)), 600);
}

} // namespace
