// The real game started together with a window manager, start after start, each under an X
// server of its own: the game starts the moment the manager holds the root window, before the
// manager has set itself up, or the manager is held still there until the game has asked to show
// its window; and its window is shown all the same.
#include <gtest/gtest.h>

// Xlib's macros come after the test framework.
#include "tests/end_to_end/gameprocess.h"
#include "tests/end_to_end/limits.h"
#include "tests/end_to_end/runfolder.h"
#include "tests/end_to_end/x11window.h"
#include "tests/end_to_end/xserver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using limits::startTime;
using std::chrono::milliseconds;

// Traced by the game each time it finds its window still not shown and asks again.
const char* const askedAgain =
    "DXUT: the window is not shown yet; the window manager is asked again to show it";

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What is left of the time until the deadline.
milliseconds Left(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(milliseconds(0), left);
}

// A manager and how it starts with a configuration of its own in the folder, where it has one.
struct Manager
{
    const char* program;
    enum
    {
        plain,
        openboxConfiguration,
        i3Configuration,
    } configuration;
};

std::vector<std::string> ArgumentsFor(const Manager& manager, const std::string& folder)
{
    switch (manager.configuration)
    {
    case Manager::openboxConfiguration:
        std::ofstream(folder + "/rc.xml")
            << "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"></openbox_config>\n";
        return {"--config-file", folder + "/rc.xml"};
    case Manager::i3Configuration:
        std::ofstream(folder + "/i3.conf")
            << "# i3 config file (v4)\nipc-socket " << folder << "/i3.socket\n";
        return {"-c", folder + "/i3.conf"};
    case Manager::plain:
        break;
    }
    return {};
}

TEST(Startup, TheWindowIsShownWheneverAManagerStartsWithTheGame)
{
    // openbox loses a map request that comes in its first 25 ms or so after it takes the root,
    // bspwm in its first few: a game that starts then comes too late for that here, but a loaded
    // machine stretches both. Held still, a manager gets the request in that time wherever it
    // comes; so many starts, as the game's own start takes its time too.
    struct Row
    {
        Manager manager;
        bool held; // held still from the moment it takes the root until the game asked to show
        int starts;
    };
    // clang-format off
    const Row rows[] = {
        // manager                                   held   starts
        {{"openbox",  Manager::openboxConfiguration}, false, 12},
        {{"openbox",  Manager::openboxConfiguration}, true,  3},
        {{"bspwm",    Manager::plain},                false, 12},
        {{"bspwm",    Manager::plain},                true,  3},
        {{"i3",       Manager::i3Configuration},      false, 12},
        {{"i3",       Manager::i3Configuration},      true,  3},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        const std::string name =
            std::string(row.manager.program) + (row.held ? ", held at its start" : "");
        SCOPED_TRACE(name);
        int asked = 0;
        double longest = 0.0;
        // A start whose window is not shown ends that row's starts.
        [&]
        {
            for (int start = 1; start <= row.starts; ++start)
            {
                xserver::Server server;
                ASSERT_TRUE(server.Started()) << "no X server of the test's own";
                const std::string folder =
                    runfolder::Make(std::string("startup-") + row.manager.program);
                x11window::Display display(server.Name().c_str());
                ASSERT_TRUE(display.IsOpen());
                xserver::WindowManager wm(server, row.manager.program,
                                          ArgumentsFor(row.manager, folder));
                // Looked at tightly: the game starts within a millisecond or so of the manager's
                // taking the root.
                const auto end = std::chrono::steady_clock::now() + startTime;
                while (!display.RootRedirected() && wm.Running() &&
                       std::chrono::steady_clock::now() < end)
                {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                ASSERT_TRUE(display.RootRedirected()) << "the manager never took the root";
                ASSERT_TRUE(!row.held || wm.Hold()) << "the manager ended";
                gameprocess::Game game(gameprocess::StartOn(server, folder));
                const auto started = std::chrono::steady_clock::now();
                ASSERT_TRUE(game.Started());
                if (row.held)
                {
                    // Its first frame comes after it asked to show the window.
                    const bool running = runfolder::WaitForLine(folder + "/Log.txt",
                                                                runfolder::RunningLine, startTime);
                    wm.Continue();
                    ASSERT_TRUE(running) << "the game never ran; " << game.Outcome();
                }

                // Viewable, and in the manager's normal state.
                const Window window = display.WaitForClient("Dorvask", Left(started + startTime));
                const bool shown =
                    window != 0 && display.WaitForManaged(window, Left(started + startTime));
                const double took = SecondsSince(started);
                const bool again =
                    !runfolder::Containing(runfolder::ReadLines(folder + "/stderr.txt"), askedAgain)
                         .empty();
                asked += again ? 1 : 0;
                longest = shown && took > longest ? took : longest;
                std::printf("%s, start %d: %s %.3f s after the game's start%s\n", name.c_str(),
                            start,
                            shown    ? "shown"
                            : window ? "viewable but not in the normal state"
                                     : "not shown",
                            took, again ? ", asked again" : "");
                ASSERT_TRUE(shown) << "start " << start << ": the window was not shown in " << took
                                   << " s; " << game.Outcome();
            }
        }();
        std::printf("%s: the longest start took %.3f s; the game asked again in %d of the starts\n",
                    name.c_str(), longest, asked);
    }
}

} // namespace
