// This platform's process entry: hands control to the program's WinMain as Windows would.
#include "platform/win32/windows.h"

#include <signal.h>

#include <string>

namespace
{

// Windows gives WinMain the command line after the program's name as one string; arguments with
// blanks (or empty ones) are quoted so the string still separates them.
std::string JoinArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i)
    {
        std::string argument = argv[i];
        if (!line.empty())
        {
            line += ' ';
        }
        if (argument.empty() || argument.find_first_of(" \t") != std::string::npos)
        {
            line += '"' + argument + '"';
        }
        else
        {
            line += argument;
        }
    }
    return line;
}

// Writing to a pipe that nobody reads fails on Windows; it does not end the process. So here too,
// from the first line the program writes, unless whoever started the process chose otherwise.
void IgnoreBrokenPipes()
{
    struct sigaction action = {};
    if (sigaction(SIGPIPE, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
        action.sa_handler == SIG_DFL)
    {
        action = {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    IgnoreBrokenPipes();
    std::string commandLine = JoinArguments(argc, argv);
    return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
