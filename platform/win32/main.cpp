// This platform's process entry: hands control to the program's WinMain as Windows would.
#include "platform/win32/windows.h"

#include "platform/win32/brokenpipes.h"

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

} // namespace

int main(int argc, char** argv)
{
    // From the first line the program writes.
    IgnoreBrokenPipes();
    std::string commandLine = JoinArguments(argc, argv);
    return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
