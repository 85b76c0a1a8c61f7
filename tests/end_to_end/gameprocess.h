// Test helper: the game as a child process in a folder of its own, with its environment
// adjusted, waited for with a time limit, and ended with the test.
#pragma once

#include "tests/support/children.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gameprocess
{

class Game
{
public:
    // Starts program in folder with the arguments; set names variables to set, unset those to
    // remove. Its standard output and error go to "stdout.txt" and "stderr.txt" there, or its
    // standard error to a pipe that nobody reads when errorUnread is set.
    Game(const std::string& program, const std::string& folder,
         const std::vector<std::pair<std::string, std::string>>& set,
         const std::vector<std::string>& unset, const std::vector<std::string>& arguments = {},
         bool errorUnread = false)
    {
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
        {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        pid = children::Fork();
        if (pid == 0)
        {
            if (chdir(folder.c_str()) != 0)
            {
                _exit(126);
            }
            for (const auto& variable : set)
            {
                setenv(variable.first.c_str(), variable.second.c_str(), 1);
            }
            for (const std::string& name : unset)
            {
                unsetenv(name.c_str());
            }
            const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            int ends[2];
            if (errorUnread && pipe(ends) == 0)
            {
                close(ends[0]);
                dup2(ends[1], 2);
            }
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }

    // A game still running when the test ends is killed.
    ~Game()
    {
        if (Running())
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool Started() const { return pid > 0; }
    pid_t Pid() const { return pid; }
    bool Running() const { return pid > 0 && !ended; }

    void Signal(int number)
    {
        if (Running())
        {
            kill(pid, number);
        }
    }

    // The exit code, or -1 when the game is still running after the timeout or was ended by a
    // signal (then signal holds it).
    int Wait(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!ended)
        {
            int status = 0;
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
            {
                ended = true;
                if (WIFEXITED(status))
                {
                    code = WEXITSTATUS(status);
                }
                else if (WIFSIGNALED(status))
                {
                    signal = WTERMSIG(status);
                }
                break;
            }
            if (std::chrono::steady_clock::now() >= end)
            {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return code;
    }

    int signal = 0;

private:
    pid_t pid = -1;
    bool ended = false;
    int code = -1;
};

} // namespace gameprocess
