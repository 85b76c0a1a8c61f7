// Test helper: the game as a child process in a folder of its own, with its environment
// adjusted, hang-ups ignored when asked, waited for with a time limit, ended with the test, and
// described thread by thread when a test gives up waiting on it; and the game on a test's own X
// server.
#pragma once

#include "tests/end_to_end/xserver.h"
#include "tests/support/children.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gameprocess
{

// The name of a system call a stalled game is likely to wait in, else its number.
inline std::string SystemCallName(long number)
{
    const std::pair<long, const char*> names[] = {
        {SYS_read, "read"},
        {SYS_write, "write"},
        {SYS_readv, "readv"},
        {SYS_writev, "writev"},
        {SYS_openat, "openat"},
        {SYS_ioctl, "ioctl"},
        {SYS_futex, "futex"},
        {SYS_ppoll, "ppoll"},
        {SYS_pselect6, "pselect6"},
        {SYS_epoll_pwait, "epoll_pwait"},
        {SYS_nanosleep, "nanosleep"},
        {SYS_clock_nanosleep, "clock_nanosleep"},
        {SYS_connect, "connect"},
        {SYS_recvfrom, "recvfrom"},
        {SYS_recvmsg, "recvmsg"},
        {SYS_sendmsg, "sendmsg"},
        {SYS_wait4, "wait4"},
        {SYS_restart_syscall, "restart_syscall"},
#ifdef SYS_poll
        {SYS_poll, "poll"},
        {SYS_select, "select"},
        {SYS_epoll_wait, "epoll_wait"},
#endif
    };
    for (const auto& name : names)
    {
        if (name.first == number)
        {
            return name.second;
        }
    }
    return "system call " + std::to_string(number);
}

inline std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
    {
        text.pop_back();
    }
    return text;
}

// One line per thread of the process, from what the system says of it: its id, name, state,
// the system call it is in ("running" on a processor, "user code" outside any) and the
// kernel function it waits in.
inline std::string Threads(pid_t pid)
{
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    std::vector<long> ids;
    if (DIR* dir = opendir(task.c_str()))
    {
        while (const dirent* entry = readdir(dir))
        {
            if (const long id = std::atol(entry->d_name))
            {
                ids.push_back(id);
            }
        }
        closedir(dir);
    }
    if (ids.empty())
    {
        return "  no thread of process " + std::to_string(pid) + " in /proc\n";
    }
    std::sort(ids.begin(), ids.end());
    std::ostringstream out;
    for (long id : ids)
    {
        const std::string thread = task + "/" + std::to_string(id);
        // "id (name) state ...", where the name may hold spaces and parentheses.
        const std::string stat = FileText(thread + "/stat");
        const std::size_t close = stat.rfind(')');
        const char state =
            close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
        std::istringstream syscall(FileText(thread + "/syscall"));
        std::string first;
        syscall >> first;
        std::string call = first.empty() ? "unknown" : first;
        if (first == "-1")
        {
            call = "user code";
        }
        else if (!first.empty() && first != "running")
        {
            call = SystemCallName(std::atol(first.c_str()));
        }
        const std::string wchan = FileText(thread + "/wchan");
        out << "  " << id << " " << FileText(thread + "/comm") << ": state " << state << ", in "
            << call << ", waiting in " << (wchan.empty() || wchan == "0" ? "-" : wchan) << "\n";
    }
    return out.str();
}

// Every thread's backtrace, from gdb attached for a moment; a note when there is no gdb.
inline std::string Backtraces(pid_t pid)
{
    std::string output;
    const int code =
        children::Run({"gdb", "-nx", "-batch", "-iex", "set debuginfod enabled off", "-p",
                       std::to_string(pid), "-ex", "thread apply all bt"},
                      {{"DEBUGINFOD_URLS", ""}}, std::chrono::milliseconds(30000), &output);
    if (code == 127 && output.empty())
    {
        return "(no gdb here, so no backtraces)\n";
    }
    // One line per thread found says nothing the lines above do not.
    std::istringstream lines(output);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("[New LWP", 0) != 0)
        {
            kept += line + "\n";
        }
    }
    if (code != 0)
    {
        kept += "(gdb ended with " + std::to_string(code) + ")\n";
    }
    return kept;
}

// How the game takes a hang-up: as the test process does, or ignoring it from the start, as a
// program started under nohup does.
enum class HangUp
{
    inherited,
    ignored,
};

class Game
{
public:
    // Starts program in folder with the arguments; set names variables to set, unset those to
    // remove. Its standard output and error go to "stdout.txt" and "stderr.txt" there, or its
    // standard error to a pipe that nobody reads when errorUnread is set.
    Game(const std::string& program, const std::string& folder,
         const std::vector<std::pair<std::string, std::string>>& set,
         const std::vector<std::string>& unset, const std::vector<std::string>& arguments = {},
         bool errorUnread = false, HangUp hangUp = HangUp::inherited)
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
            // gdb may attach from beside the test, where the kernel lets only ancestors trace.
            prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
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
            // Kept ignored through exec.
            if (hangUp == HangUp::ignored)
            {
                ::signal(SIGHUP, SIG_IGN);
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
        if (!Started())
        {
            return -1;
        }
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!ended)
        {
            // Ended but not yet reaped, its main thread's record is still there to read.
            siginfo_t info = {};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid)
            {
                KeepMainThreadTimes(std::chrono::steady_clock::now());
                int status = 0;
                waitpid(pid, &status, 0);
                Ended(status);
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

    // Holds every thread of the running game still, as the system stops a process, until
    // Continue; false when it ended instead.
    bool Hold()
    {
        if (!Running() || kill(pid, SIGSTOP) != 0)
        {
            return false;
        }
        int status = 0;
        if (waitpid(pid, &status, WUNTRACED) != pid)
        {
            return false;
        }
        if (WIFSTOPPED(status))
        {
            return true;
        }
        Ended(status);
        return false;
    }
    void Continue() { Signal(SIGCONT); }

    // How long the ended game's main thread was asleep, neither on a processor nor waiting for
    // one: the time it spent waiting on something, which a busy machine does not stretch. Up to
    // the 20 ms of a wait's poll more; -1 when unknown.
    double SecondsAsleep() const { return asleep; }

    // How it ended, or where it stands while it runs on: for a test's messages.
    std::string Outcome()
    {
        if (!Started())
        {
            return "the game did not start";
        }
        Wait(std::chrono::milliseconds(0));
        if (!ended)
        {
            return "the game still runs; " + Where();
        }
        return signal != 0 ? "the game was ended by signal " + std::to_string(signal)
                           : "the game ended with code " + std::to_string(code);
    }

    // Where the running game stands, for a test that gives up waiting on it: its threads as the
    // system sees them, and their backtraces.
    std::string Where()
    {
        if (Started())
        {
            Wait(std::chrono::milliseconds(0));
        }
        if (!Started() || ended)
        {
            return Outcome();
        }
        return "where the game (" + std::to_string(pid) + ") stands:\n" + Threads(pid) +
               Backtraces(pid);
    }

    int signal = 0;

private:
    void Ended(int status)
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
    }

    // The system's record of the main thread: nanoseconds on a processor, then waiting for one.
    void KeepMainThreadTimes(std::chrono::steady_clock::time_point now)
    {
        std::istringstream record(FileText("/proc/" + std::to_string(pid) + "/schedstat"));
        double running = 0.0;
        double waiting = 0.0;
        if (record >> running >> waiting)
        {
            asleep =
                std::chrono::duration<double>(now - forked).count() - (running + waiting) / 1e9;
        }
    }

    std::chrono::steady_clock::time_point forked = std::chrono::steady_clock::now();
    pid_t pid = -1;
    bool ended = false;
    int code = -1;
    double asleep = -1.0;
};

// The game (DORVASK_PROGRAM) on the server's display with a sound device that plays into nothing,
// and any more variables set. Mesa keeps no shader cache here: in the sanitizer build its writer
// thread, busy with the shaders of a window changed just before the game closes, now and then
// makes the leak check at exit fail on its own.
inline Game StartOn(const xserver::Server& server, const std::string& folder,
                    const std::vector<std::pair<std::string, std::string>>& more = {})
{
    std::vector<std::pair<std::string, std::string>> set = {{"DISPLAY", server.Name()},
                                                            {"ALSOFT_DRIVERS", "null"},
                                                            {"MESA_SHADER_CACHE_DISABLE", "true"}};
    set.insert(set.end(), more.begin(), more.end());
    return Game(DORVASK_PROGRAM, folder, set, {"WAYLAND_DISPLAY"});
}

} // namespace gameprocess
