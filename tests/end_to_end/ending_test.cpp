// The real game ending well when the world around it fails, each run under an X server of its
// own: the X server going away mid-run, another program destroying the window, a hang-up from the
// terminal, or none when the game was started to ignore hang-ups, standard error that nobody reads,
// a named pipe where a sound file should be, and a log that is a named pipe, read or not; the
// signals the running game takes; and the game, its X server and all else a test starts ending when
// the test is killed.
#include <gtest/gtest.h>

// Xlib's macros come after the test framework.
#include "tests/end_to_end/gameprocess.h"
#include "tests/end_to_end/limits.h"
#include "tests/end_to_end/runfolder.h"
#include "tests/end_to_end/x11window.h"
#include "tests/end_to_end/xserver.h"
#include "tests/support/children.h"
#include "tests/support/pipereader.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using limits::endTime;
using limits::startTime;
using runfolder::EarlierLine;
using runfolder::EndLines;
using runfolder::Lines;
using runfolder::ReadLines;
using runfolder::RunningLine;
using runfolder::StartingWith;
using runfolder::StartLines;
using std::chrono::milliseconds;

const std::string sourceMissing = "!!Error: FMODAudio - sound source doesn't exist";

// The game started in the folder on the server's display, with a sound device that plays into
// nothing.
gameprocess::Game StartOn(const xserver::Server& server, const std::string& folder)
{
    return gameprocess::Game(DORVASK_PROGRAM, folder,
                             {{"DISPLAY", server.Name()}, {"ALSOFT_DRIVERS", "null"}},
                             {"WAYLAND_DISPLAY"});
}

// Closes the game's window on the server as a window manager's close button does.
void CloseAsAManagerDoes(const xserver::Server& server, gameprocess::Game& game)
{
    x11window::Display display(server.Name().c_str());
    ASSERT_TRUE(display.IsOpen());
    const Window window = display.WaitForWindow("Dorvask", startTime);
    ASSERT_NE(window, 0u) << "no window titled Dorvask; " << game.Where();
    display.SendDeleteWindow(window);
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The log of a run: the earlier run's line, the start lines, and at its end the given lines.
void ExpectLogFramedBy(const Lines& log, const Lines& last)
{
    ASSERT_GE(log.size(), 1 + StartLines.size() + last.size());
    EXPECT_EQ(log[0], EarlierLine);
    EXPECT_EQ(Lines(log.begin() + 1, log.begin() + 1 + static_cast<long>(StartLines.size())),
              StartLines);
    EXPECT_EQ(Lines(log.end() - static_cast<long>(last.size()), log.end()), last);
}

TEST(Ending, TheXServerGoingAwayEndsTheGameWithCodeOneAndItsLogComplete)
{
    // Run after run: the server may go while the game is writing to it. Every other run's
    // standard error is a pipe nobody reads, where the game's trace of the loss goes first.
    for (int run = 1; run <= 4; ++run)
    {
        const bool errorUnread = run % 2 == 0;
        SCOPED_TRACE("run " + std::to_string(run) + (errorUnread ? ", standard error unread" : ""));
        xserver::Server server;
        ASSERT_TRUE(server.Started()) << "no X server of the test's own";
        const std::string folder = runfolder::Make("xserver-gone-" + std::to_string(run));
        const std::string logPath = folder + "/Log.txt";
        gameprocess::Game game(DORVASK_PROGRAM, folder,
                               {{"DISPLAY", server.Name()}, {"ALSOFT_DRIVERS", "null"}},
                               {"WAYLAND_DISPLAY"}, {}, errorUnread);
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(runfolder::WaitForLine(logPath, RunningLine, startTime))
            << "the game never reached its running state; " << game.Where();

        // Everything written so far but a line that may be half written.
        Lines before = ReadLines(logPath);
        before.pop_back();
        // Timed from the server's end, which a loaded machine may take a while over.
        server.Stop();
        const auto stopped = std::chrono::steady_clock::now();
        const int code = game.Wait(endTime);
        const double took = SecondsSince(stopped);
        std::printf("The game ended %.3f s after its X server.\n", took);
        EXPECT_EQ(code, 1) << "with its X server gone, " << game.Outcome();
        // At once: nothing waits, though a loaded machine's sanitizer build takes seconds to
        // finish the frame it was in.
        EXPECT_LT(took, 10.0);

        const Lines log = ReadLines(logPath);
        ExpectLogFramedBy(
            log, {"!!Error: DXUT - the display connection was lost", EndLines[0], EndLines[1]});
        ASSERT_GE(log.size(), before.size());
        EXPECT_EQ(Lines(log.begin(), log.begin() + static_cast<long>(before.size())), before);
        EXPECT_EQ(StartingWith(log, "!!Error: DXUT").size(), 1u);
    }
}

TEST(Ending, StandardErrorThatNobodyReadsEndsNothingEarly)
{
    struct Case
    {
        const char* name;
        bool logOpens;
    };
    // Without a display the framework traces why; a log that cannot be opened is reported there
    // before anything else runs.
    const Case cases[] = {
        {"no display", true},
        {"no display, no log", false},
    };
    for (const Case& c : cases)
    {
        const std::string folder = runfolder::Make("error-unread");
        if (!c.logOpens)
        {
            ASSERT_EQ(std::remove((folder + "/Log.txt").c_str()), 0);
            ASSERT_EQ(mkdir((folder + "/Log.txt").c_str(), 0755), 0);
        }
        gameprocess::Game game(DORVASK_PROGRAM, folder, {{"ALSOFT_DRIVERS", "null"}},
                               {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {}, true);
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(endTime), 1) << c.name << ": " << game.Outcome();
        if (c.logOpens)
        {
            const Lines log = ReadLines(folder + "/Log.txt");
            ASSERT_GE(log.size(), 2u) << c.name;
            EXPECT_EQ(Lines(log.end() - 2, log.end()), EndLines) << c.name;
        }
    }
}

// The signals the running game ignores or catches, from what the system says of the process.
struct Dispositions
{
    bool read = false;
    unsigned long long ignored = 0;
    unsigned long long caught = 0;

    bool Ignores(int signal) const { return (ignored >> (signal - 1) & 1u) != 0; }
    bool Catches(int signal) const { return (caught >> (signal - 1) & 1u) != 0; }
};

Dispositions DispositionsOf(pid_t pid)
{
    Dispositions found;
    bool ignored = false;
    bool caught = false;
    for (const std::string& line : ReadLines("/proc/" + std::to_string(pid) + "/status"))
    {
        if (line.rfind("SigIgn:", 0) == 0)
        {
            found.ignored = std::stoull(line.substr(7), nullptr, 16);
            ignored = true;
        }
        else if (line.rfind("SigCgt:", 0) == 0)
        {
            found.caught = std::stoull(line.substr(7), nullptr, 16);
            caught = true;
        }
    }
    found.read = ignored && caught;
    return found;
}

TEST(Ending, TheRunningGameIgnoresBrokenPipesAndCatchesAHangUpUnlessSDLIsToldNotTo)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> environment;
        bool handlers;
    };
    const Case cases[] = {
        {"as started", {}, true},
        {"SDL told to install no signal handlers", {{"SDL_NO_SIGNAL_HANDLERS", "1"}}, false},
    };
    for (const Case& c : cases)
    {
        xserver::Server server;
        ASSERT_TRUE(server.Started()) << "no X server of the test's own";
        const std::string folder = runfolder::Make("signals");
        std::vector<std::pair<std::string, std::string>> environment = {{"DISPLAY", server.Name()},
                                                                        {"ALSOFT_DRIVERS", "null"}};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        gameprocess::Game game(DORVASK_PROGRAM, folder, environment, {"WAYLAND_DISPLAY"});
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(runfolder::WaitForLine(folder + "/Log.txt", RunningLine, startTime))
            << c.name << ": the game never reached its running state; " << game.Where();

        const Dispositions dispositions = DispositionsOf(game.Pid());
        ASSERT_TRUE(dispositions.read) << c.name;
        EXPECT_TRUE(dispositions.Ignores(SIGPIPE)) << c.name;
        EXPECT_EQ(dispositions.Catches(SIGHUP), c.handlers) << c.name;
        EXPECT_EQ(dispositions.Catches(SIGINT), c.handlers) << c.name;
        EXPECT_EQ(dispositions.Catches(SIGTERM), c.handlers) << c.name;
        game.Signal(SIGKILL);
    }
}

TEST(Ending, AHangUpEndsTheGameAsAClosedWindowDoes)
{
    xserver::Server server;
    ASSERT_TRUE(server.Started()) << "no X server of the test's own";
    const std::string folder = runfolder::Make("hang-up");
    gameprocess::Game game(StartOn(server, folder));
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(runfolder::WaitForLine(folder + "/Log.txt", RunningLine, startTime))
        << "the game never reached its running state; " << game.Where();

    game.Signal(SIGHUP);
    const int code = game.Wait(endTime);
    EXPECT_EQ(code, 0) << "after a hang-up, " << game.Outcome();
    ExpectLogFramedBy(ReadLines(folder + "/Log.txt"), EndLines);
}

TEST(Ending, AHangUpToAGameStartedToIgnoreItEndsNothing)
{
    xserver::Server server;
    ASSERT_TRUE(server.Started()) << "no X server of the test's own";
    const std::string folder = runfolder::Make("hang-up-ignored");
    gameprocess::Game game(DORVASK_PROGRAM, folder,
                           {{"DISPLAY", server.Name()}, {"ALSOFT_DRIVERS", "null"}},
                           {"WAYLAND_DISPLAY"}, {}, false, gameprocess::HangUp::ignored);
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(runfolder::WaitForLine(folder + "/Log.txt", RunningLine, startTime))
        << "the game never reached its running state; " << game.Where();

    // Each frame logs the running line; the game plays on for 20 frames after the hang-up.
    runfolder::LineCount frames(folder + "/Log.txt", RunningLine);
    const int before = frames.Now();
    game.Signal(SIGHUP);
    const auto end = std::chrono::steady_clock::now() + limits::changeTime;
    while (frames.Now() < before + 20 && game.Wait(milliseconds(0)) == -1 && game.signal == 0 &&
           std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(milliseconds(20));
    }
    const int after = frames.Now() - before;
    std::printf("The game ran %d frames after the hang-up.\n", after);
    ASSERT_EQ(game.Wait(milliseconds(0)), -1) << "after a hang-up it ignores, " << game.Outcome();
    ASSERT_EQ(game.signal, 0) << "after a hang-up it ignores, " << game.Outcome();
    EXPECT_GE(after, 20) << "frames after the hang-up";
    const Dispositions dispositions = DispositionsOf(game.Pid());
    ASSERT_TRUE(dispositions.read);
    EXPECT_TRUE(dispositions.Ignores(SIGHUP)) << "the game no longer ignores a hang-up";

    ASSERT_NO_FATAL_FAILURE(CloseAsAManagerDoes(server, game));
    const int code = game.Wait(endTime);
    EXPECT_EQ(code, 0) << "closed, " << game.Outcome();
    ExpectLogFramedBy(ReadLines(folder + "/Log.txt"), EndLines);
}

TEST(Ending, ANamedPipeForTheToneLoadsNothingAndTheGamePlaysOnWithoutIt)
{
    xserver::Server server;
    ASSERT_TRUE(server.Started()) << "no X server of the test's own";
    const std::string folder = runfolder::Make("tone-pipe");
    const std::string tone = folder + "/Tone.wav";
    ASSERT_EQ(std::remove(tone.c_str()), 0);
    ASSERT_EQ(mkfifo(tone.c_str(), 0644), 0);
    gameprocess::Game game(StartOn(server, folder));
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(runfolder::WaitForLine(folder + "/Log.txt", RunningLine, startTime))
        << "the game never reached its running state; " << game.Where();
    ASSERT_TRUE(runfolder::WaitForLine(folder + "/Log.txt", sourceMissing, startTime, 30))
        << "the game did not play on for 30 frames; " << game.Where();

    ASSERT_NO_FATAL_FAILURE(CloseAsAManagerDoes(server, game));
    const int code = game.Wait(endTime);
    EXPECT_EQ(code, 0) << "closed, " << game.Outcome();

    // The tone fails to load and so to play; each frame then moves a source that is not there.
    // The ding loaded: nothing else of the sound is logged.
    const Lines log = ReadLines(folder + "/Log.txt");
    ExpectLogFramedBy(log, EndLines);
    const Lines sound = StartingWith(log, "!!Error: FMODAudio");
    ASSERT_GE(sound.size(), 3u);
    EXPECT_EQ(sound[0], "!!Error: FMODAudio - failed to create sound");
    EXPECT_EQ(sound[1], "!!Error: FMODAudio - sound doesn't exist");
    EXPECT_EQ(Lines(sound.begin() + 2, sound.end()), Lines(sound.size() - 2, sourceMissing));
    struct stat pipe = {};
    ASSERT_EQ(stat(tone.c_str(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
}

TEST(Ending, ALogThatIsANamedPipeWithoutAReaderHoldsNothingBack)
{
    xserver::Server server;
    ASSERT_TRUE(server.Started()) << "no X server of the test's own";
    const std::string folder = runfolder::Make("log-pipe");
    const std::string logPath = folder + "/Log.txt";
    ASSERT_EQ(std::remove(logPath.c_str()), 0);
    ASSERT_EQ(mkfifo(logPath.c_str(), 0644), 0);
    gameprocess::Game game(StartOn(server, folder));
    ASSERT_TRUE(game.Started());
    {
        x11window::Display display(server.Name().c_str());
        ASSERT_TRUE(display.IsOpen());
        const Window window = display.WaitForWindow("Dorvask", startTime);
        ASSERT_NE(window, 0u) << "no window titled Dorvask: the game waits on its log; "
                              << game.Where();
        display.SendDeleteWindow(window);
    }
    const int code = game.Wait(endTime);
    EXPECT_EQ(code, 0) << "closed, " << game.Outcome();

    const Lines naming = runfolder::Containing(ReadLines(folder + "/stderr.txt"), "Log.txt");
    EXPECT_EQ(naming,
              Lines{std::string("Log - failed to open \"Log.txt\": ") + std::strerror(ENXIO)});
    struct stat pipe = {};
    ASSERT_EQ(stat(logPath.c_str(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
}

// A process the system still runs: one that ended and waits for its parent to read its code has
// stopped all the same.
bool Runs(pid_t pid)
{
    const Lines stat = ReadLines("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty())
    {
        return false;
    }
    const std::size_t name = stat[0].rfind(')');
    return name != std::string::npos && name + 2 < stat[0].size() && stat[0][name + 2] != 'Z' &&
           stat[0][name + 2] != 'X';
}

// Every process under pid at any depth, with its name, from what the system says of each.
std::map<pid_t, std::string> Descendants(pid_t pid)
{
    std::multimap<pid_t, std::pair<pid_t, std::string>> byParent;
    if (DIR* proc = opendir("/proc"))
    {
        while (const dirent* entry = readdir(proc))
        {
            const pid_t child = static_cast<pid_t>(std::atoi(entry->d_name));
            const Lines stat =
                child > 0 ? ReadLines("/proc/" + std::to_string(child) + "/stat") : Lines{};
            // "pid (name) state ppid ...", where the name may hold spaces and parentheses.
            const std::size_t open = stat.empty() ? std::string::npos : stat[0].find('(');
            const std::size_t close = stat.empty() ? std::string::npos : stat[0].rfind(')');
            if (open != std::string::npos && close != std::string::npos &&
                close + 4 < stat[0].size())
            {
                const pid_t parent = static_cast<pid_t>(std::atoi(stat[0].c_str() + close + 4));
                byParent.insert({parent, {child, stat[0].substr(open + 1, close - open - 1)}});
            }
        }
        closedir(proc);
    }
    std::map<pid_t, std::string> found;
    std::vector<pid_t> parents = {pid};
    while (!parents.empty())
    {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto range = byParent.equal_range(parent);
        for (auto it = range.first; it != range.second; ++it)
        {
            found.insert(it->second);
            parents.push_back(it->second.first);
        }
    }
    return found;
}

// What the stand-in for a test tells before it is killed.
enum Stage : char
{
    NoServer = 'S',
    NoManager = 'M',
    NotRunning = 'G',
    Ready = 'R',
};

TEST(Ending, EverythingATestStartsEndsWhenTheTestIsKilled)
{
    // A stand-in for a test, killed as a time limit kills one: it starts an X server, a window
    // manager and the game, and runs a command that would go on for minutes.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t test = children::Fork();
    ASSERT_GE(test, 0);
    if (test == 0)
    {
        close(ends[0]);
        auto tell = [&](Stage stage) { return write(ends[1], &stage, 1) == 1; };
        xserver::Server server;
        if (!server.Started())
        {
            tell(NoServer);
            _exit(1);
        }
        xserver::WindowManager manager(server, "dwm");
        x11window::Display display(server.Name().c_str());
        if (!display.IsOpen() || !display.WaitForWindowManager(startTime))
        {
            tell(NoManager);
            _exit(1);
        }
        const std::string folder = runfolder::Make("killed-test");
        gameprocess::Game game(StartOn(server, folder));
        if (!runfolder::WaitForLine(folder + "/Log.txt", RunningLine, startTime))
        {
            tell(NotRunning);
            _exit(1);
        }
        tell(Ready);
        children::Run({"xdotool", "sleep", "600"}, {{"DISPLAY", server.Name()}},
                      milliseconds(700000));
        _exit(0);
    }
    close(ends[1]);
    struct Reaped
    {
        pid_t pid;
        ~Reaped()
        {
            if (pid > 0)
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaped{test};

    pollfd told = {ends[0], POLLIN, 0};
    char stage = 0;
    ASSERT_EQ(poll(&told, 1, static_cast<int>(startTime.count() * 3)), 1);
    ASSERT_EQ(read(ends[0], &stage, 1), 1);
    close(ends[0]);
    ASSERT_EQ(stage, Ready) << "S: no X server, M: dwm did not come up, G: the game did not run";

    // All four of them run under it.
    std::map<pid_t, std::string> started;
    auto has = [&](const std::string& name)
    {
        for (const auto& process : started)
        {
            if (process.second == name)
            {
                return true;
            }
        }
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + startTime;
    do
    {
        std::this_thread::sleep_for(milliseconds(20));
        started = Descendants(test);
    } while (!has("xdotool") && std::chrono::steady_clock::now() < end);
    for (const char* name : {"Xvfb", "dwm", "dorvask", "xdotool"})
    {
        EXPECT_TRUE(has(name)) << name << " does not run under the test";
    }

    kill(test, SIGKILL);
    ASSERT_EQ(waitpid(test, nullptr, 0), test);
    reaped.pid = -1;
    std::map<pid_t, std::string> running = started;
    const auto gone = std::chrono::steady_clock::now() + endTime;
    while (!running.empty() && std::chrono::steady_clock::now() < gone)
    {
        std::this_thread::sleep_for(milliseconds(20));
        for (auto it = running.begin(); it != running.end();)
        {
            it = Runs(it->first) ? std::next(it) : running.erase(it);
        }
    }
    for (const auto& process : running)
    {
        ADD_FAILURE() << process.second << " (" << process.first << ") outlived the test";
        kill(process.first, SIGKILL);
    }
}

// A reader such as a shell's cat, waiting on the pipe before the game starts, reads the whole run
// to its end and then meets end of file. Run after run: the reader once lost the race for the
// pipe about one start in two.
TEST(Ending, ALogThatIsANamedPipeGivesAReaderThereFirstTheWholeRun)
{
    for (int run = 1; run <= 3; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        xserver::Server server;
        ASSERT_TRUE(server.Started()) << "no X server of the test's own";
        const std::string folder = runfolder::Make("log-pipe-read");
        const std::string logPath = folder + "/Log.txt";
        ASSERT_EQ(std::remove(logPath.c_str()), 0);
        ASSERT_EQ(mkfifo(logPath.c_str(), 0644), 0);
        PipeReader reader(logPath);
        ASSERT_TRUE(reader.Waiting()) << "the reader never opened the pipe";
        gameprocess::Game game(StartOn(server, folder));
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(reader.WaitForLine(RunningLine, startTime))
            << "the reader never got the running line, only:\n"
            << reader.Text() << game.Where();

        ASSERT_NO_FATAL_FAILURE(CloseAsAManagerDoes(server, game));
        const int code = game.Wait(endTime);
        EXPECT_EQ(code, 0) << "closed, " << game.Outcome();
        ASSERT_TRUE(reader.Finished(endTime)) << "the reader never met end of file";

        Lines log;
        std::istringstream text(reader.Text());
        for (std::string line; std::getline(text, line);)
        {
            log.push_back(line);
        }
        ASSERT_GE(log.size(), StartLines.size() + 1 + EndLines.size());
        EXPECT_EQ(Lines(log.begin(), log.begin() + static_cast<long>(StartLines.size())),
                  StartLines);
        EXPECT_EQ(Lines(log.end() - static_cast<long>(EndLines.size()), log.end()), EndLines);
        EXPECT_EQ(runfolder::Containing(ReadLines(folder + "/stderr.txt"), "Log.txt"), Lines{});
    }
}

TEST(Ending, AnotherProgramDestroyingTheWindowEndsTheGameAsAClosedWindowDoes)
{
    struct Row
    {
        const char* name;
        bool manager;   // openbox frames the window
        bool byXdotool; // xdotool windowclose, else XDestroyWindow from the test's connection
    };
    // clang-format off
    const Row rows[] = {
        // name                                 manager byXdotool
        {"no manager, xdotool windowclose",     false,  true},
        {"no manager, XDestroyWindow",          false,  false},
        {"openbox, xdotool windowclose",        true,   true},
        {"openbox, XDestroyWindow",             true,   false},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        xserver::Server server;
        ASSERT_TRUE(server.Started()) << "no X server of the test's own";
        const std::string folder = runfolder::Make("window-destroyed");
        x11window::Display display(server.Name().c_str());
        ASSERT_TRUE(display.IsOpen());
        std::unique_ptr<xserver::WindowManager> manager;
        if (row.manager)
        {
            const std::string configuration = folder + "/rc.xml";
            std::ofstream(configuration)
                << "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"></openbox_config>\n";
            manager = std::make_unique<xserver::WindowManager>(
                server, "openbox", std::vector<std::string>{"--config-file", configuration});
            ASSERT_TRUE(display.WaitForWindowManager(startTime)) << "openbox did not come up";
        }
        gameprocess::Game game(gameprocess::StartOn(server, folder));
        ASSERT_TRUE(game.Started());
        const Window window = display.WaitForClient("Dorvask", startTime);
        ASSERT_NE(window, 0u) << "no window titled Dorvask";
        if (row.manager)
        {
            ASSERT_TRUE(display.WaitForManaged(window, startTime)) << "openbox left the window";
        }
        // In the midst of play.
        ASSERT_TRUE(runfolder::WaitForLine(folder + "/Log.txt", RunningLine, startTime, 30))
            << "the game did not play 30 frames";

        if (row.byXdotool)
        {
            EXPECT_EQ(children::Run({"xdotool", "windowclose", std::to_string(window)},
                                    {{"DISPLAY", server.Name()}}, limits::changeTime),
                      0);
        }
        else
        {
            display.DestroyWindow(window);
        }
        const int code = game.Wait(endTime);
        EXPECT_EQ(code, 0) << "its window destroyed, " << game.Outcome();
        ExpectLogFramedBy(ReadLines(folder + "/Log.txt"), EndLines);
        const Lines error = ReadLines(folder + "/stderr.txt");
        const Lines destroyed =
            runfolder::Containing(error, "DXUT: the window was destroyed by another program");
        EXPECT_EQ(destroyed.size(), 1u) << "traced " << destroyed.size() << " times";
        // Xlib's own handler would have ended the game with this; OpenAL Soft warns at exit
        // of a device the game left open.
        EXPECT_EQ(runfolder::Containing(error, "X Error of failed request"), Lines{});
        EXPECT_EQ(runfolder::Containing(error, "not closed"), Lines{});
    }
}

} // namespace
