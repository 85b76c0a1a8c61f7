// Test helper: a named pipe's reader as a plain program has it (a shell's cat): a thread that
// opens the pipe blocking, before any writer has it, and reads to end of file.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class PipeReader
{
public:
    // Starts the reader on the pipe and waits, for at most ten seconds, until it waits in its
    // open for a writer; Waiting tells whether it got there.
    explicit PipeReader(const std::string& pipePath)
        : path(pipePath), shared(std::make_shared<Shared>())
    {
        std::thread(&PipeReader::Read, path, shared).detach();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(waiting = InOpen()) && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A reader still waiting for a writer is let go with end of file. One still reading after ten
    // seconds, as a writer left open keeps it, is left to itself.
    ~PipeReader()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Finished(std::chrono::milliseconds(10)) && std::chrono::steady_clock::now() < end)
        {
            const int release = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (release >= 0)
            {
                close(release);
            }
        }
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    bool Waiting() const { return waiting; }

    // Whether the text read holds the whole line within the time; false at once when the reader
    // met end of file without it.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout)
    {
        const auto holds = [&]
        {
            const std::string& text = shared->text;
            return text.compare(0, line.size() + 1, line + "\n") == 0 ||
                   text.find("\n" + line + "\n") != std::string::npos;
        };
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->changed.wait_for(lock, timeout, [&] { return shared->finished || holds(); });
        return holds();
    }
    // Whether the reader met end of file within the time: every writer closed the pipe.
    bool Finished(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        return shared->changed.wait_for(lock, timeout, [&] { return shared->finished; });
    }
    // Everything read so far.
    std::string Text()
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->text;
    }

private:
    // What the reader's thread writes, kept alive by it should it outlive the object.
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::string text;
        bool finished = false;
        std::atomic<pid_t> tid{0};
    };

    static void Read(const std::string path, const std::shared_ptr<Shared> shared)
    {
        shared->tid = static_cast<pid_t>(syscall(SYS_gettid));
        const int pipe = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        ssize_t got = 0;
        while (pipe >= 0 &&
               ((got = read(pipe, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)))
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->text.append(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
            shared->changed.notify_all();
        }
        if (pipe >= 0)
        {
            close(pipe);
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->finished = true;
        shared->changed.notify_all();
    }

    // Whether the reader's thread is blocked in its open, as the system tells of it.
    bool InOpen() const
    {
        const pid_t id = shared->tid;
        if (id == 0)
        {
            return false;
        }
        std::ifstream in("/proc/self/task/" + std::to_string(id) + "/syscall");
        std::string number;
        in >> number;
        return number == std::to_string(SYS_openat);
    }

    const std::string path;
    const std::shared_ptr<Shared> shared;
    bool waiting = false;
};
