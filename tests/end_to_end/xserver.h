// Test helper: an X server of the test's own, on a display number the server picks free at start,
// so that the test may end it under a running game without touching anyone else's; and a window
// manager on it. Both end with the test.
#pragma once

#include "tests/support/children.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace xserver
{

// Ends the child with the signal and waits for it; pid becomes -1.
inline void Terminate(pid_t* pid, int signal = SIGTERM)
{
    if (*pid > 0)
    {
        kill(*pid, signal);
        waitpid(*pid, nullptr, 0);
        *pid = -1;
    }
}

class Server
{
public:
    // screen: Xvfb's WIDTHxHEIGHTxDEPTH.
    explicit Server(const std::string& screen = "1280x1024x24")
    {
        int ends[2];
        if (pipe(ends) != 0)
        {
            return;
        }
        pid = children::Fork();
        if (pid == 0)
        {
            close(ends[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(ends[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        // The server writes its display number once it listens.
        std::string number;
        pollfd ready = {ends[0], POLLIN, 0};
        char c = 0;
        while (pid > 0 && poll(&ready, 1, 15000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n')
        {
            number += c;
        }
        close(ends[0]);
        if (!number.empty())
        {
            name = ":" + number;
        }
    }

    ~Server() { Stop(); }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Started() const { return !name.empty(); }
    // ":N", for DISPLAY.
    const std::string& Name() const { return name; }

    // Ends the server as a session's end does; its clients' connections break.
    void Stop() { Terminate(&pid); }

private:
    pid_t pid = -1;
    std::string name;
};

// A window manager, the program found on PATH with its arguments, managing the server's windows
// until it is stopped: openbox with "--config-file" and a file, or dwm with none.
class WindowManager
{
public:
    WindowManager(const Server& server, const std::string& program,
                  const std::vector<std::string>& arguments = {})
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
            setenv("DISPLAY", server.Name().c_str(), 1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }

    ~WindowManager() { Stop(); }

    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // False once it has ended, as when another manager runs already.
    bool Running()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid)
        {
            pid = -1;
        }
        return pid > 0;
    }

    void Stop() { Terminate(&pid); }
    // With SIGKILL it leaves its windows as they are, the states it gave them with them; with
    // SIGTERM it ends in order.
    void End(int signal) { Terminate(&pid, signal); }

private:
    pid_t pid = -1;
};

} // namespace xserver
