// A program whose WinMain reports what the process entry gave it, and exits with a code taken from
// its command line.
#include "platform/win32/windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand)
{
    std::printf("instance=%s previous=%s show=%d line=[%s]\n",
                instance != nullptr && instance == GetModuleHandleW(nullptr) ? "module" : "other",
                previousInstance == nullptr ? "null" : "set", showCommand, commandLine);
    const char* code = std::strstr(commandLine, "exit=");
    return code != nullptr ? std::atoi(code + 5) : 0;
}
