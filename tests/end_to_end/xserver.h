// Test helper: an X server of the test's own, on a display number the server picks free at start,
// so that the test may end it under a running game without touching anyone else's, its screen
// resizable by xrandr when asked; and a window manager on it. Both end with the test.
#pragma once

#include "tests/support/children.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace xserver
{

// Ends the child with the signal and waits for it, held still or not; pid becomes -1.
inline void Terminate(pid_t* pid, int signal = SIGTERM)
{
    if (*pid > 0)
    {
        kill(*pid, signal);
        kill(*pid, SIGCONT);
        waitpid(*pid, nullptr, 0);
        *pid = -1;
    }
}

class Server
{
public:
    enum Kind
    {
        fixed,     // Xvfb
        resizable, // Xvnc, headless, whose screen xrandr resizes to a size of its mode list
    };

    // screen: WIDTHxHEIGHTxDEPTH.
    explicit Server(const std::string& screen = "1280x1024x24", Kind kind = fixed)
    {
        // Servers that start at the same moment may both go for one display number, and one of
        // them gives up: it is started again.
        for (int attempt = 0; attempt < 3 && name.empty(); ++attempt)
        {
            Stop();
            Launch(screen, kind);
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

    // Resizes a resizable server's screen to "WIDTHxHEIGHT" with xrandr, as a player changes the
    // display's resolution; true once the server has that size. Else what xrandr said is in output.
    bool Resize(const std::string& size, std::string* output)
    {
        const std::vector<std::pair<std::string, std::string>> display = {{"DISPLAY", name}};
        const std::chrono::milliseconds timeout(30000);
        output->clear();
        if (children::Run({"xrandr", "-s", size}, display, timeout, output) != 0)
        {
            return false;
        }
        // "Screen 0: minimum 32 x 32, current 1600 x 1200, maximum 32768 x 32768"
        output->clear();
        const std::size_t by = size.find('x');
        const std::string current =
            "current " + size.substr(0, by) + " x " + size.substr(by + 1) + ",";
        return children::Run({"xrandr", "--current"}, display, timeout, output) == 0 &&
               output->find(current) != std::string::npos;
    }

private:
    void Launch(const std::string& screen, Kind kind)
    {
        int ends[2];
        if (pipe(ends) != 0)
        {
            return;
        }
        const std::string fd = std::to_string(ends[1]);
        std::string command = "Xvfb -displayfd " + fd + " -screen 0 " + screen;
        if (kind == resizable)
        {
            // Neither a VNC port nor a password: nobody but the test's own clients reach it.
            const std::size_t depth = screen.rfind('x');
            command = "Xvnc -displayfd " + fd + " -geometry " + screen.substr(0, depth) +
                      " -depth " + screen.substr(depth + 1) + " -SecurityTypes None -rfbport -1";
        }
        std::vector<std::string> words = children::Words(command + " -nolisten tcp -noreset");
        std::vector<char*> argv;
        for (std::string& word : words)
        {
            argv.push_back(&word[0]);
        }
        argv.push_back(nullptr);
        pid = children::Fork();
        if (pid == 0)
        {
            close(ends[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(ends[1]);
        // The server writes its display number once it listens; a loaded machine may take a while
        // to start it.
        std::string number;
        pollfd ready = {ends[0], POLLIN, 0};
        char c = 0;
        while (pid > 0 && poll(&ready, 1, 60000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n')
        {
            number += c;
        }
        close(ends[0]);
        if (!number.empty())
        {
            name = ":" + number;
        }
    }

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

    // Holds it still, as the system stops a process, until Continue: requests to it wait for it as
    // they would for a manager slow to start on a loaded machine. False when it has ended.
    bool Hold()
    {
        int status = 0;
        if (pid <= 0 || kill(pid, SIGSTOP) != 0 || waitpid(pid, &status, WUNTRACED) != pid)
        {
            return false;
        }
        if (!WIFSTOPPED(status))
        {
            pid = -1;
        }
        return pid > 0;
    }
    void Continue()
    {
        if (pid > 0)
        {
            kill(pid, SIGCONT);
        }
    }

private:
    pid_t pid = -1;
};

} // namespace xserver
