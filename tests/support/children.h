// Test helper: every process a test starts, made to end with the test however it ends, even
// killed outright by a time limit; and short commands run without a shell, under a time limit.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace children
{

// fork() for a child that the kernel kills when the test process ends.
inline pid_t Fork()
{
    // The kernel sends the signal when the forking thread ends, not the process: from any
    // other thread the child would be killed too early.
    if (syscall(SYS_gettid) != getpid())
    {
        std::fprintf(stderr, "children::Fork called from a thread other than the main one\n");
        std::abort();
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
    {
        // A parent that died before the request took hold gave this child to another one.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        {
            _exit(125);
        }
    }
    return pid;
}

// The words of a command line split at spaces, for commands that need no quoting.
inline std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
    {
        words.push_back(word);
    }
    return words;
}

// Runs the command, found on PATH, with the variables set, and waits for it: its exit code, or
// -1 when a signal ended it or it was killed when the time was up.
inline int Run(const std::vector<std::string>& command,
               const std::vector<std::pair<std::string, std::string>>& set,
               std::chrono::milliseconds timeout)
{
    if (command.empty())
    {
        return -1;
    }
    std::vector<char*> argv;
    for (const std::string& word : command)
    {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = Fork();
    if (pid < 0)
    {
        return -1;
    }
    if (pid == 0)
    {
        for (const auto& variable : set)
        {
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    pid_t done = 0;
    // Polled finely: input commands come one after another and each takes milliseconds.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0)
    {
        if (std::chrono::steady_clock::now() >= end)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace children
