// Test helper: every process a test starts, made to end with the test however it ends, even
// killed outright by a time limit; and short commands run without a shell, under a time limit,
// their output kept when asked for.
#pragma once

#include <fcntl.h>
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
// -1 when a signal ended it or it was killed when the time was up. With output given, what it
// writes to its standard output and error is kept there.
inline int Run(const std::vector<std::string>& command,
               const std::vector<std::pair<std::string, std::string>>& set,
               std::chrono::milliseconds timeout, std::string* output = nullptr)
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
    int ends[2] = {-1, -1};
    if (output != nullptr && pipe(ends) != 0)
    {
        return -1;
    }
    const pid_t pid = Fork();
    if (pid < 0)
    {
        if (output != nullptr)
        {
            close(ends[0]);
            close(ends[1]);
        }
        return -1;
    }
    if (pid == 0)
    {
        for (const auto& variable : set)
        {
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        }
        if (output != nullptr)
        {
            close(ends[0]);
            dup2(ends[1], 1);
            dup2(ends[1], 2);
            close(ends[1]);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (output != nullptr)
    {
        close(ends[1]);
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
    }
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    pid_t done = 0;
    // Read as it comes, so that a long output cannot fill the pipe and stall the command.
    auto drain = [&]
    {
        char buffer[4096];
        ssize_t got = 0;
        while (output != nullptr && (got = read(ends[0], buffer, sizeof buffer)) > 0)
        {
            output->append(buffer, static_cast<std::size_t>(got));
        }
    };
    // Polled finely: input commands come one after another and each takes milliseconds.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0)
    {
        drain();
        if (std::chrono::steady_clock::now() >= end)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            done = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (output != nullptr)
    {
        drain();
        close(ends[0]);
    }
    return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace children
