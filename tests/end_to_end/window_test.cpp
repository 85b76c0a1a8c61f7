// The real game's window as a window manager and a player change it, each run under an X server
// of its own: under a manager that maximises every window, the picture fills the window through
// maximise, restore, a drag and full screen; under tiling managers that frame nothing, in every
// tile; a manager that comes after the game; a window sized beyond what the device can draw; full
// screen on a display wider than that; under openbox, i3, bspwm and dwm, full screen as the
// window's state whoever sets it; full screen as the screen shows it once the manager has gone,
// and the focus and the keys the game's then; and a display that changes size under a full-screen
// window, with no manager and under openbox.
#include <gtest/gtest.h>

// Xlib's macros come after the test framework.
#include "tests/end_to_end/arena.h"
#include "tests/end_to_end/gameprocess.h"
#include "tests/end_to_end/limits.h"
#include "tests/end_to_end/runfolder.h"
#include "tests/end_to_end/x11window.h"
#include "tests/end_to_end/xserver.h"
#include "tests/support/children.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using arena::HorizonRow;
using arena::IsFloor;
using arena::IsWall;
using arena::StartHorizonRow;
using gameprocess::StartOn;
using limits::changeTime;
using limits::startTime;
using runfolder::EndLines;
using runfolder::Lines;
using runfolder::ReadLines;
using runfolder::RunningLine;
using runfolder::StartingWith;
using std::chrono::milliseconds;
using x11window::Image;
using x11window::Pixel;
using Geometry = x11window::Display::Geometry;

// Whether the picture is the arena from the starting eye drawn over the whole window: the far
// wall at the top corners, the floor at the bottom ones, and across the width the horizon where
// the projection puts it for the window's height. A picture drawn smaller than the window leaves
// part of it undrawn, or puts the horizon elsewhere.
bool FillsWindow(const Image& image)
{
    if (image.width < 64 || image.height < 64)
    {
        return false;
    }
    const int right = image.width - 3;
    const int bottom = image.height - 3;
    if (!IsWall(image.At(2, 2)) || !IsWall(image.At(right, 2)) || !IsFloor(image.At(2, bottom)) ||
        !IsFloor(image.At(right, bottom)))
    {
        return false;
    }
    const double horizon = image.height * StartHorizonRow / 600.0;
    int matching = 0;
    for (double at : {0.1, 0.3, 0.5, 0.7, 0.9})
    {
        const int row = HorizonRow(image, static_cast<int>(at * (image.width - 1)));
        matching += row >= 0 && std::abs(row - horizon) <= 4.0 ? 1 : 0;
    }
    // The thrown box may stand in front of one column or two.
    return matching >= 3;
}

struct Size
{
    int width;
    int height;
};

// The tests' display, unless a test resizes it.
const Size screen = {1280, 1024};

// Full screen on a display of the size.
bool Covers(const Geometry& g, const Size& display)
{
    return g.width == display.width && g.height == display.height && g.x == 0 && g.y == 0;
}

bool CoversTheScreen(const Geometry& g)
{
    return Covers(g, screen);
}

// Maximised under openbox: across the whole width, from under its title bar down to the
// screen's bottom edge. On the way there openbox grows the window before it moves the frame,
// so the final size shows for a moment in the wrong place.
bool Maximised(const Geometry& g)
{
    return g.x == 0 && g.width == 1280 && g.y > 0 && g.y < 64 && g.y + g.height == 1024;
}

// Alone under a tiling manager: wholly on the screen, each edge within a bar, a border and a gap
// of the screen's (dwm's bar above, bspwm's gaps all round).
bool Tiled(const Geometry& g)
{
    const int margin = 32;
    return g.x >= 0 && g.y >= 0 && g.x + g.width <= 1280 && g.y + g.height <= 1024 &&
           g.x <= margin && g.y <= margin && 1280 - (g.x + g.width) <= margin &&
           1024 - (g.y + g.height) <= margin;
}

std::string Text(const Geometry& g)
{
    return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
           "+" + std::to_string(g.y);
}

// What a wait for a picture saw last: the geometry, and what the capture made of it.
struct Seen
{
    Geometry geometry;
    bool read;   // the window was viewable and wholly on the screen
    bool filled; // the picture filled the window
};

std::string Text(const Seen& seen)
{
    return Text(seen.geometry) + (!seen.read    ? ", not readable"
                                  : seen.filled ? ", the picture filling it"
                                                : ", the picture not filling it");
}

// Waits until one capture finds the window's geometry passing the test and its picture filling
// it; false after the time is up, with what was seen last.
bool WaitForPicture(x11window::Display& display, Window window,
                    const std::function<bool(const Geometry&)>& wanted, Seen* seen)
{
    const auto end = std::chrono::steady_clock::now() + changeTime;
    do
    {
        *seen = {display.GeometryOf(window), false, false};
        // Captured only once it looks right; the capture's own reading of the geometry decides.
        if (wanted(seen->geometry))
        {
            const Image image = display.Capture(window, &seen->geometry);
            seen->read = image.width > 0;
            seen->filled = seen->read && FillsWindow(image);
            if (seen->filled && wanted(seen->geometry))
            {
                return true;
            }
        }
        std::this_thread::sleep_for(milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// xdotool on the server's display, for the keys a player presses.
int Xdo(const xserver::Server& server, const std::string& arguments)
{
    return children::Run(children::Words("xdotool " + arguments), {{"DISPLAY", server.Name()}},
                         changeTime);
}

// True while the game runs; once it has ended, its code or signal is kept in it.
bool Alive(gameprocess::Game& game)
{
    return game.Wait(milliseconds(0)) == -1 && game.signal == 0;
}

// Waits until the game runs its running state and shows its window on the display.
void WaitUntilRunning(gameprocess::Game& game, const std::string& folder,
                      x11window::Display& display, Window* window)
{
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(runfolder::WaitForLine(folder + "/Log.txt", RunningLine, startTime))
        << "the game never reached its running state; " << game.Where();
    ASSERT_TRUE(display.IsOpen());
    *window = display.WaitForClient("Dorvask", startTime);
    ASSERT_NE(*window, 0u) << "no window titled Dorvask; " << game.Where();
}

// Closes the window as a window manager's close button does; the game ends with code 0 and its
// log with the two end lines, which are given back.
Lines ExpectClosedAsUsual(x11window::Display& display, Window window, gameprocess::Game& game,
                          const std::string& folder)
{
    display.SendDeleteWindow(window);
    const int code = game.Wait(limits::endTime);
    EXPECT_EQ(code, 0) << "closed, " << game.Outcome();
    const Lines log = ReadLines(folder + "/Log.txt");
    EXPECT_GE(log.size(), 2u);
    if (log.size() >= 2)
    {
        EXPECT_EQ(Lines(log.end() - 2, log.end()), EndLines);
    }
    return log;
}

// An openbox configuration in the folder, maximising every window or none.
std::string Configuration(const std::string& folder, bool maximiseEveryWindow)
{
    const std::string path = folder + "/rc.xml";
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n";
    if (maximiseEveryWindow)
    {
        out << "  <applications>\n"
               "    <application class=\"*\"><maximized>yes</maximized></application>\n"
               "  </applications>\n";
    }
    out << "</openbox_config>\n";
    return path;
}

TEST(Window, UnderAManagerThatMaximisesEveryWindowThePictureFillsWhateverTheWindowBecomes)
{
    xserver::Server server;
    ASSERT_TRUE(server.Started()) << "no X server of the test's own";
    const std::string folder = runfolder::Make("window-manager");
    xserver::WindowManager manager(server, "openbox",
                                   {"--config-file", Configuration(folder, true)});
    x11window::Display display(server.Name().c_str());
    ASSERT_TRUE(display.IsOpen());
    ASSERT_TRUE(display.WaitForWindowManager(changeTime)) << "openbox did not come up";
    ASSERT_TRUE(manager.Running());
    gameprocess::Game game(StartOn(server, folder));
    ASSERT_TRUE(game.Started());
    const Window window = display.WaitForClient("Dorvask", startTime);
    ASSERT_NE(window, 0u) << "no window titled Dorvask; " << game.Where();
    Seen seen = {};

    // Maximised from the start: as wide as the screen, under the manager's title bar.
    EXPECT_TRUE(WaitForPicture(display, window, Maximised, &seen)) << "maximised: " << Text(seen);

    display.ChangeState(window, false, "_NET_WM_STATE_MAXIMIZED_VERT",
                        "_NET_WM_STATE_MAXIMIZED_HORZ");
    EXPECT_TRUE(WaitForPicture(
        display, window, [](const Geometry& g) { return g.width == 800 && g.height == 600; },
        &seen))
        << "restored: " << Text(seen);

    // A corner dragged: the manager passes on each step; the last one stays.
    for (int step = 1; step <= 200; ++step)
    {
        display.Resize(window, 800 + step, 600 + step / 2);
    }
    EXPECT_TRUE(WaitForPicture(
        display, window, [](const Geometry& g) { return g.width == 1000 && g.height == 700; },
        &seen))
        << "dragged: " << Text(seen);
    const Geometry windowed = seen.geometry;

    // Alt+Enter: the display covered, then the window back where and as it was.
    EXPECT_EQ(Xdo(server, "key alt+Return"), 0);
    EXPECT_TRUE(WaitForPicture(display, window, CoversTheScreen, &seen))
        << "full screen: " << Text(seen);
    EXPECT_EQ(Xdo(server, "key alt+Return"), 0);
    EXPECT_TRUE(WaitForPicture(
        display, window, [&](const Geometry& g) { return Text(g) == Text(windowed); }, &seen))
        << "back from full screen: " << Text(seen) << ", was " << Text(windowed);

    display.ChangeState(window, true, "_NET_WM_STATE_MAXIMIZED_VERT",
                        "_NET_WM_STATE_MAXIMIZED_HORZ");
    EXPECT_TRUE(WaitForPicture(display, window, Maximised, &seen))
        << "maximised again: " << Text(seen);

    const Lines log = ExpectClosedAsUsual(display, window, game, folder);
    EXPECT_EQ(StartingWith(log, "!!Error"), Lines{});
    // Nothing refused or failed on the way.
    for (const std::string& line : ReadLines(folder + "/stderr.txt"))
    {
        EXPECT_EQ(line.find("DXUT"), std::string::npos) << line;
    }
}

TEST(Window, AManagerThatComesAfterTheGameSizesItsWindow)
{
    const struct
    {
        const char* program;
        bool frames; // it puts the window in a frame of its own, and maximises it when asked
    } managers[] = {
        // clang-format off
        // program   frames
        {"openbox",  true},
        {"dwm",      false},
        // clang-format on
    };
    for (const auto& row : managers)
    {
        xserver::Server server;
        ASSERT_TRUE(server.Started()) << "no X server of the test's own";
        const std::string folder =
            runfolder::Make(std::string("window-manager-later-") + row.program);
        gameprocess::Game game(StartOn(server, folder));
        x11window::Display display(server.Name().c_str());
        Window window = 0;
        ASSERT_NO_FATAL_FAILURE(WaitUntilRunning(game, folder, display, &window));

        // Without a manager the game holds its window's size; the manager takes it over.
        std::vector<std::string> arguments;
        if (row.frames)
        {
            arguments = {"--config-file", Configuration(folder, false)};
        }
        xserver::WindowManager manager(server, row.program, arguments);
        ASSERT_TRUE(display.WaitForWindowManager(changeTime)) << row.program << " did not come up";
        // Asked before, the manager would not know the window and leave the request alone.
        ASSERT_TRUE(display.WaitForManaged(window, changeTime))
            << row.program << " did not take the window over";
        Seen seen = {};
        if (row.frames)
        {
            display.ChangeState(window, true, "_NET_WM_STATE_MAXIMIZED_VERT",
                                "_NET_WM_STATE_MAXIMIZED_HORZ");
            EXPECT_TRUE(WaitForPicture(display, window, Maximised, &seen))
                << row.program << ", maximised: " << Text(seen);
        }
        else
        {
            EXPECT_TRUE(WaitForPicture(display, window, Tiled, &seen))
                << row.program << ", tiled: " << Text(seen);
        }

        // The window is the manager's now: the game has given up the resizes it took while no
        // manager ran, and keeps no override-redirect; either would shut the manager out.
        const x11window::Display::Redirects redirects = display.RedirectsOf(window);
        ASSERT_TRUE(redirects.read) << row.program << ": the window's attributes";
        EXPECT_FALSE(redirects.overrideRedirect) << row.program << ": override-redirect set";
        EXPECT_FALSE(redirects.resizesTaken) << row.program << ": ResizeRedirect still selected";

        ExpectClosedAsUsual(display, window, game, folder);
    }
}

TEST(Window, UnderATilingManagerThatFramesNothingTheWindowTakesEveryTileItIsGiven)
{
    const struct
    {
        const char* name;
        const char* program;
        bool desktop;  // a toolkit program made the decoration hints' atom before the game came
        bool altEnter; // the manager passes Alt+Enter on to the game
    } managers[] = {
        // clang-format off
        // name                     program  desktop altEnter
        {"dwm, a bare session",     "dwm",   false,  false},
        {"dwm, a desktop session",  "dwm",   true,   false},
        {"bspwm, a bare session",   "bspwm", false,  true},
        // clang-format on
    };
    for (const auto& row : managers)
    {
        xserver::Server server;
        ASSERT_TRUE(server.Started()) << "no X server of the test's own";
        const std::string folder = runfolder::Make(std::string("tiled-") + row.program);
        xserver::WindowManager manager(server, row.program);
        x11window::Display display(server.Name().c_str());
        ASSERT_TRUE(display.IsOpen());
        ASSERT_TRUE(display.WaitForWindowManager(changeTime)) << row.name << ": no manager";
        if (row.desktop)
        {
            display.CreateAtom("_MOTIF_WM_HINTS");
        }
        gameprocess::Game game(StartOn(server, folder));
        Window window = 0;
        ASSERT_NO_FATAL_FAILURE(WaitUntilRunning(game, folder, display, &window));
        runfolder::LineCount frames(folder + "/Log.txt", RunningLine);
        // Frames the game draws from now on, up to the time given for a change.
        auto drawn = [&](int count)
        {
            const int from = frames.Now();
            const auto end = std::chrono::steady_clock::now() + changeTime;
            while (frames.Now() < from + count && std::chrono::steady_clock::now() < end)
            {
                std::this_thread::sleep_for(milliseconds(20));
            }
            return frames.Now() >= from + count;
        };

        // A main window, tiled as every other one is, not a dialog floated at its own size.
        EXPECT_EQ(display.TransientFor(window), 0u) << row.name;
        Seen seen = {};
        ASSERT_TRUE(WaitForPicture(display, window, Tiled, &seen))
            << row.name << ", alone: " << Text(seen);
        const Geometry alone = seen.geometry;

        // A second client opens beside it and the tile narrows; it closes and the tile is whole
        // again.
        const Window other = display.MapOtherWindow(0, 0, 300, 300);
        EXPECT_TRUE(WaitForPicture(
            display, window,
            [&](const Geometry& g)
            {
                return g.x >= 0 && g.y >= 0 && g.x + g.width <= 1280 && g.y + g.height <= 1024 &&
                       g.width < alone.width - 200 && g.height > 900;
            },
            &seen))
            << row.name << ", beside another: " << Text(seen);
        display.DestroyWindow(other);
        EXPECT_TRUE(WaitForPicture(
            display, window, [&](const Geometry& g) { return Text(g) == Text(alone); }, &seen))
            << row.name << ", alone again: " << Text(seen) << ", was " << Text(alone);

        // Steady play: nothing is asked of the manager, so nothing comes back.
        display.WatchConfigure(window);
        EXPECT_TRUE(drawn(30)) << row.name << ": the game stopped drawing; " << game.Where();
        EXPECT_EQ(display.ConfigureEvents(window), 0) << row.name;

        // Another program asks for a size; the manager keeps its tile.
        display.Resize(window, 500, 400);
        EXPECT_TRUE(drawn(30)) << row.name << ": the game stopped drawing; " << game.Where();
        EXPECT_TRUE(WaitForPicture(
            display, window, [&](const Geometry& g) { return Text(g) == Text(alone); }, &seen))
            << row.name << ", after a resize request: " << Text(seen);

        if (row.altEnter)
        {
            EXPECT_EQ(Xdo(server, "windowfocus --sync " + std::to_string(window)), 0);
            EXPECT_EQ(Xdo(server, "key alt+Return"), 0);
            EXPECT_TRUE(WaitForPicture(display, window, CoversTheScreen, &seen))
                << row.name << ", full screen: " << Text(seen);
            EXPECT_EQ(Xdo(server, "key alt+Return"), 0);
            EXPECT_TRUE(WaitForPicture(
                display, window, [&](const Geometry& g) { return Text(g) == Text(alone); }, &seen))
                << row.name << ", back from full screen: " << Text(seen);
        }

        ExpectClosedAsUsual(display, window, game, folder);
        for (const std::string& line : ReadLines(folder + "/stderr.txt"))
        {
            EXPECT_EQ(line.find("DXUT"), std::string::npos) << row.name << ": " << line;
        }
    }
}

TEST(Window, AWindowAskedLargerThanTheDeviceCanDrawGetsTheLargestItDrawsAndTheGameLivesOn)
{
    xserver::Server server;
    ASSERT_TRUE(server.Started()) << "no X server of the test's own";
    const std::string folder = runfolder::Make("window-too-large");
    gameprocess::Game game(StartOn(server, folder));
    x11window::Display display(server.Name().c_str());
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(WaitUntilRunning(game, folder, display, &window));

    // X's largest window, asked for by another program; no window manager stands in the way.
    const Geometry before = display.GeometryOf(window);
    display.MoveResize(window, 0, 0, 32767, 32767);
    Geometry seen = {};
    const auto end = std::chrono::steady_clock::now() + changeTime;
    do
    {
        std::this_thread::sleep_for(milliseconds(50));
        seen = display.GeometryOf(window);
    } while ((seen.width == before.width || seen.width == 32767 || seen.height == 32767) &&
             Alive(game) && std::chrono::steady_clock::now() < end);
    ASSERT_TRUE(Alive(game)) << game.Outcome();
    ASSERT_LT(seen.width, 32767) << Text(seen);
    ASSERT_LT(seen.height, 32767) << Text(seen);
    ASSERT_GT(seen.width, before.width) << Text(seen);
    ASSERT_GT(seen.height, before.height) << Text(seen);

    // Drawn at that size: with each corner of the window brought onto the screen in turn, the
    // far wall fills the top one and the floor the bottom one.
    struct Corner
    {
        const char* name;
        bool bottom;
    };
    for (const Corner& corner : {Corner{"top right", false}, Corner{"bottom right", true}})
    {
        const int x = 1280 - seen.width;
        const int y = corner.bottom ? 1024 - seen.height : 0;
        display.MoveResize(window, x, y, static_cast<unsigned>(seen.width),
                           static_cast<unsigned>(seen.height));
        bool drawn = false;
        const auto until = std::chrono::steady_clock::now() + limits::largestFrameTime;
        while (!drawn && Alive(game) && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::sleep_for(milliseconds(100));
            const Image area = display.CaptureArea(window, seen.width - 32,
                                                   corner.bottom ? seen.height - 32 : 0, 32, 32);
            drawn = area.width == 32;
            for (const Pixel& p : area.pixels)
            {
                drawn = drawn && (corner.bottom ? IsFloor(p) : IsWall(p));
            }
        }
        EXPECT_TRUE(drawn) << corner.name << " of " << Text(seen);
    }
    ASSERT_TRUE(Alive(game)) << game.Outcome();

    ExpectClosedAsUsual(display, window, game, folder);
}

TEST(Window, FullScreenOnADisplayWiderThanTheDeviceCanDrawIsRefusedAndTheGamePlaysOnWindowed)
{
    // Wider than the 16384 pixels that Mesa's llvmpipe draws at most.
    xserver::Server server("17000x1000x24");
    ASSERT_TRUE(server.Started()) << "no X server of the test's own";
    const std::string folder = runfolder::Make("display-too-wide");
    gameprocess::Game game(StartOn(server, folder));
    x11window::Display display(server.Name().c_str());
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(WaitUntilRunning(game, folder, display, &window));
    const Geometry windowed = display.GeometryOf(window);

    EXPECT_EQ(Xdo(server, "windowfocus --sync " + std::to_string(window)), 0);
    EXPECT_EQ(Xdo(server, "key alt+Return"), 0);
    const std::string refusal = "DXUT: full screen refused: the display is larger than the device "
                                "can draw; it stays windowed";
    bool refused = false;
    const auto end = std::chrono::steady_clock::now() + changeTime;
    while (!refused && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(milliseconds(50));
        for (const std::string& line : ReadLines(folder + "/stderr.txt"))
        {
            refused = refused || line.find(refusal) != std::string::npos;
        }
    }
    EXPECT_TRUE(refused) << "no refusal traced";
    Seen seen = {};
    EXPECT_TRUE(WaitForPicture(
        display, window, [&](const Geometry& g) { return Text(g) == Text(windowed); }, &seen))
        << "after the refusal: " << Text(seen) << ", was " << Text(windowed);
    ASSERT_TRUE(Alive(game)) << game.Outcome();

    ExpectClosedAsUsual(display, window, game, folder);
}

// wmctrl on the server's display, as another program asks the window manager: "-b add,fullscreen".
int Wmctrl(const xserver::Server& server, const std::string& arguments)
{
    return children::Run(children::Words("wmctrl -r Dorvask " + arguments),
                         {{"DISPLAY", server.Name()}}, milliseconds(10000));
}

// An openbox configuration in the folder in which Super+F is the manager's own full-screen key.
std::string OpenboxWithFullScreenKey(const std::string& folder)
{
    const std::string path = folder + "/rc.xml";
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
           "  <keyboard>\n"
           "    <keybind key=\"W-f\"><action name=\"ToggleFullscreen\"/></keybind>\n"
           "  </keyboard>\n"
           "</openbox_config>\n";
    return path;
}

// An i3 configuration in the folder with the installed one's keys on the modifier ("Mod1", Alt,
// as installed, or "Mod4", Super, the other one its first-run wizard offers): the terminal's key,
// Mod+Return, here doing nothing, and full screen on Mod+F. Its socket stays in the folder.
std::string I3Configuration(const std::string& folder, const std::string& modifier)
{
    const std::string path = folder + "/i3.conf";
    std::ofstream out(path);
    out << "# i3 config file (v4)\n"
           "font -misc-fixed-medium-r-normal--13-120-75-75-C-70-iso10646-1\n"
           "ipc-socket "
        << folder << "/i3.socket\n"
        << "bindsym " << modifier << "+Return nop\n"
        << "bindsym " << modifier << "+f fullscreen toggle\n";
    return path;
}

// A window manager of the rows below: how it is started, how it places a new window, and how its
// own full-screen switch is worked (a command line on its display; dwm has none).
struct Manager
{
    const char* name;
    const char* program;
    enum
    {
        plain,
        openboxFullScreenKey,
        i3Alt,
        i3Super,
    } configuration;
    bool tiles;            // a new window alone on the screen fills its tile, not 800 by 600
    bool altEnter;         // it passes Alt+Enter on to the game
    const char* ownToggle; // its own full-screen switch, or null for none
};

std::vector<std::string> ArgumentsFor(const Manager& manager, const std::string& folder)
{
    switch (manager.configuration)
    {
    case Manager::openboxFullScreenKey:
        return {"--config-file", OpenboxWithFullScreenKey(folder)};
    case Manager::i3Alt:
        return {"-c", I3Configuration(folder, "Mod1")};
    case Manager::i3Super:
        return {"-c", I3Configuration(folder, "Mod4")};
    case Manager::plain:
        break;
    }
    return {};
}

// clang-format off
//                         name          program    configuration                  tiles  altEnter ownToggle
const Manager openbox   = {"openbox",    "openbox", Manager::openboxFullScreenKey, false, true,  "xdotool key super+f"};
const Manager i3Alt     = {"i3 (Alt)",   "i3",      Manager::i3Alt,                true,  false, "xdotool key alt+f"};
const Manager i3Super   = {"i3 (Super)", "i3",      Manager::i3Super,              true,  true,  "xdotool key super+f"};
const Manager bspwm     = {"bspwm",      "bspwm",   Manager::plain,                true,  true,  "bspc node -t ~fullscreen"};
const Manager dwm       = {"dwm",        "dwm",     Manager::plain,                true,  false, nullptr};
// clang-format on

// The game's window under the manager, once the manager shows it and the picture fills it; its
// geometry then is the windowed one.
void WaitUntilManaged(const Manager& manager, x11window::Display& display, Window window,
                      Geometry* windowed)
{
    ASSERT_TRUE(display.WaitForManaged(window, changeTime))
        << manager.program << " did not take the window over";
    Seen seen = {};
    ASSERT_TRUE(WaitForPicture(
        display, window,
        [&](const Geometry& g) {
            return manager.tiles ? Tiled(g) && !CoversTheScreen(g)
                                 : g.width == 800 && g.height == 600;
        },
        &seen))
        << manager.program << ", windowed: " << Text(seen);
    *windowed = seen.geometry;
}

// Steady play: frames go on and nothing is asked of the window manager, so no configure event
// comes to the window; false with the count otherwise.
::testing::AssertionResult AsksNothing(x11window::Display& display, Window window,
                                       const std::string& folder)
{
    display.WatchConfigure(window);
    // Those of the change before are past.
    display.ConfigureEvents(window);
    runfolder::LineCount frames(folder + "/Log.txt", RunningLine);
    const int from = frames.Now();
    const auto end = std::chrono::steady_clock::now() + changeTime;
    while (frames.Now() < from + 20 && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(milliseconds(20));
    }
    if (frames.Now() < from + 20)
    {
        return ::testing::AssertionFailure() << "the game stopped drawing";
    }
    const int events = display.ConfigureEvents(window);
    if (events != 0)
    {
        return ::testing::AssertionFailure() << events << " configure events in 20 frames";
    }
    return ::testing::AssertionSuccess();
}

// Every line of the game's standard error that holds the word.
Lines ErrorLinesWith(const std::string& folder, const std::string& word)
{
    return runfolder::Containing(ReadLines(folder + "/stderr.txt"), word);
}

TEST(Window, UnderAManagerFullScreenIsTheWindowsStateWhoeverSetsItAndAltEnterGoesFromWhatItShows)
{
    // How a step changes full screen: the game's key, wmctrl, or the manager's own switch.
    enum By
    {
        altEnter,
        add,
        remove,
        toggle,
        own,
    };
    struct Step
    {
        By by;
        bool fullScreen; // what the screen shows after it
    };
    // clang-format off
    const std::vector<Step> withAltEnter = {
        // by        full screen after
        {altEnter,   true},
        {remove,     false},
        {altEnter,   true},  // once left windowed after another program's remove
        {altEnter,   false},
        {add,        true},
        {altEnter,   false}, // once kept the full screen the manager gave
        {own,        true},
        {altEnter,   false},
        {altEnter,   true},
        {own,        false},
        {toggle,     true},
        {altEnter,   false},
        {toggle,     true},
        {toggle,     false},
    };
    const std::vector<Step> withTheStateAlone = {
        // by        full screen after
        {add,        true},
        {remove,     false},
        {own,        true},
        {toggle,     false},
        {toggle,     true},
        {own,        false},
    };
    const Manager managers[] = {openbox, i3Alt, i3Super, bspwm, dwm};
    // clang-format on
    const char* const byName[] = {"Alt+Enter", "wmctrl add", "wmctrl remove", "wmctrl toggle",
                                  "the manager's own switch"};
    for (const Manager& manager : managers)
    {
        const std::string name = manager.name;
        SCOPED_TRACE(name);
        // A failed row ends that row alone.
        [&]
        {
            xserver::Server server;
            ASSERT_TRUE(server.Started()) << "no X server of the test's own";
            const std::string folder =
                runfolder::Make("full-screen-state-" + std::string(manager.program));
            xserver::WindowManager wm(server, manager.program, ArgumentsFor(manager, folder));
            x11window::Display display(server.Name().c_str());
            ASSERT_TRUE(display.IsOpen());
            ASSERT_TRUE(display.WaitForWindowManager(changeTime)) << "no manager";
            gameprocess::Game game(StartOn(server, folder));
            Window window = 0;
            ASSERT_NO_FATAL_FAILURE(WaitUntilRunning(game, folder, display, &window));
            Geometry windowed = {};
            ASSERT_NO_FATAL_FAILURE(WaitUntilManaged(manager, display, window, &windowed));
            EXPECT_EQ(Xdo(server, "windowfocus --sync " + std::to_string(window)), 0);
            EXPECT_TRUE(AsksNothing(display, window, folder)) << "windowed at the start";

            int number = 0;
            for (const Step& step : manager.altEnter ? withAltEnter : withTheStateAlone)
            {
                ++number;
                const std::string what =
                    std::to_string(number) + ". " +
                    (step.by == own && manager.ownToggle == nullptr ? byName[toggle]
                                                                    : byName[step.by]) +
                    " -> " + (step.fullScreen ? "full screen" : "windowed");
                int code = 0;
                switch (step.by)
                {
                case altEnter:
                    code = Xdo(server, "key alt+Return");
                    break;
                case add:
                    code = Wmctrl(server, "-b add,fullscreen");
                    break;
                case remove:
                    code = Wmctrl(server, "-b remove,fullscreen");
                    break;
                case toggle:
                    code = Wmctrl(server, "-b toggle,fullscreen");
                    break;
                case own:
                    code = manager.ownToggle != nullptr
                               ? children::Run(children::Words(manager.ownToggle),
                                               {{"DISPLAY", server.Name()}}, milliseconds(10000))
                               : Wmctrl(server, "-b toggle,fullscreen");
                    break;
                }
                EXPECT_EQ(code, 0) << what;
                Seen seen = {};
                const bool shown = WaitForPicture(
                    display, window,
                    [&](const Geometry& g)
                    { return step.fullScreen ? CoversTheScreen(g) : Text(g) == Text(windowed); },
                    &seen);
                const std::string expected = step.fullScreen ? "1280x1024+0+0" : Text(windowed);
                std::printf("%s, %s: %s, expected %s\n", name.c_str(), what.c_str(),
                            Text(seen).c_str(), expected.c_str());
                ASSERT_TRUE(shown) << what << ": " << Text(seen) << ", expected " << expected;
                EXPECT_TRUE(AsksNothing(display, window, folder)) << what;
            }

            ExpectClosedAsUsual(display, window, game, folder);
            EXPECT_EQ(ErrorLinesWith(folder, "DXUT"), Lines{});
        }();
    }
}

// Presses Alt+Enter in the game's window the number of times, starting from full screen or not:
// each press must bring the covering geometry or the windowed one with the picture filling the
// window. Each is printed; the first that does not come fails the result.
::testing::AssertionResult AltEnterSwitches(const xserver::Server& server,
                                            x11window::Display& display, Window window,
                                            const char* name, bool fullScreen, int presses,
                                            const std::string& covering, const Geometry& windowed)
{
    for (int press = 1; press <= presses; ++press)
    {
        fullScreen = !fullScreen;
        if (Xdo(server, "windowfocus --sync " + std::to_string(window)) != 0 ||
            Xdo(server, "key alt+Return") != 0)
        {
            return ::testing::AssertionFailure() << "xdotool failed at Alt+Enter " << press;
        }
        const std::string expected = fullScreen ? covering : Text(windowed);
        Seen seen = {};
        const bool shown = WaitForPicture(
            display, window, [&](const Geometry& g) { return Text(g) == expected; }, &seen);
        std::printf("%s, Alt+Enter %d: %s, expected %s\n", name, press, Text(seen).c_str(),
                    expected.c_str());
        if (!shown)
        {
            return ::testing::AssertionFailure()
                   << "Alt+Enter " << press << ": " << Text(seen) << ", expected " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Window, AManagerGoneMidRunLeavesTheGameFullScreenAsTheScreenShowsIt)
{
    struct Row
    {
        const char* name;
        const Manager* manager; // null: none ever runs
        bool altEnter;          // full screen by Alt+Enter, else by wmctrl
        int signal;             // how the manager ends
        bool coversAfter;       // the window still covers the display once the manager has gone
    };
    // clang-format off
    const Row rows[] = {
        // name                                 manager   altEnter signal   coversAfter
        {"no manager",                          nullptr,  true,    0,       true},
        {"openbox killed, full by Alt+Enter",   &openbox, true,    SIGKILL, true},
        {"openbox killed, full by wmctrl",      &openbox, false,   SIGKILL, true},
        {"openbox ended, full by Alt+Enter",    &openbox, true,    SIGTERM, false},
        {"openbox ended, full by wmctrl",       &openbox, false,   SIGTERM, false},
        {"i3 killed, full by Alt+Enter",        &i3Super, true,    SIGKILL, true},
        {"bspwm killed, full by Alt+Enter",     &bspwm,   true,    SIGKILL, true},
        {"dwm killed, full by wmctrl",          &dwm,     false,   SIGKILL, true},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A failed row ends that row alone.
        [&]
        {
            xserver::Server server;
            ASSERT_TRUE(server.Started()) << "no X server of the test's own";
            const std::string folder = runfolder::Make("manager-gone");
            std::unique_ptr<xserver::WindowManager> manager;
            x11window::Display display(server.Name().c_str());
            ASSERT_TRUE(display.IsOpen());
            if (row.manager != nullptr)
            {
                manager = std::make_unique<xserver::WindowManager>(
                    server, row.manager->program, ArgumentsFor(*row.manager, folder));
                ASSERT_TRUE(display.WaitForWindowManager(changeTime)) << "no manager";
            }
            gameprocess::Game game(StartOn(server, folder));
            Window window = 0;
            ASSERT_NO_FATAL_FAILURE(WaitUntilRunning(game, folder, display, &window));
            Geometry windowed = {};
            if (manager != nullptr)
            {
                ASSERT_NO_FATAL_FAILURE(WaitUntilManaged(*row.manager, display, window, &windowed));
            }
            else
            {
                Seen seen = {};
                ASSERT_TRUE(WaitForPicture(
                    display, window,
                    [](const Geometry& g) { return g.width == 800 && g.height == 600; }, &seen))
                    << "windowed: " << Text(seen);
                windowed = seen.geometry;
            }
            const std::string focus = "windowfocus --sync " + std::to_string(window);
            EXPECT_EQ(Xdo(server, focus), 0);
            EXPECT_EQ(row.altEnter ? Xdo(server, "key alt+Return")
                                   : Wmctrl(server, "-b add,fullscreen"),
                      0);
            Seen seen = {};
            ASSERT_TRUE(WaitForPicture(display, window, CoversTheScreen, &seen))
                << "full screen: " << Text(seen);

            // What the manager leaves is what the screen shows: the display covered, or the window
            // at its size where the manager puts it back.
            Geometry left = windowed;
            if (manager != nullptr)
            {
                manager->End(row.signal);
                ASSERT_TRUE(display.WaitForNoWindowManager(changeTime)) << "the manager stays";
                // Not fatal: what Alt+Enter makes of the window then is worth seeing too.
                EXPECT_TRUE(WaitForPicture(
                    display, window,
                    [&](const Geometry& g)
                    {
                        return row.coversAfter ? CoversTheScreen(g)
                                               : !CoversTheScreen(g) && g.width == windowed.width &&
                                                     g.height == windowed.height;
                    },
                    &seen))
                    << "the manager gone: " << Text(seen) << ", expected "
                    << (row.coversAfter ? "1280x1024+0+0" : "windowed at " + Text(windowed));
                if (!row.coversAfter)
                {
                    left = seen.geometry;
                }
            }

            // Each Alt+Enter goes from what the screen shows, the game's own full screen covering
            // the display and leaving it for where the window was before.
            ASSERT_TRUE(AltEnterSwitches(server, display, window, row.name, row.coversAfter, 3,
                                         "1280x1024+0+0", left));

            ExpectClosedAsUsual(display, window, game, folder);
            EXPECT_EQ(ErrorLinesWith(folder, "DXUT"), Lines{});
        }();
    }
}

// Whether paint put on the part of the window is "drawn over" by a frame, "kept" through 20 frames
// (each frame logs the running line, drawn or paused), or "neither" when the time is up first.
std::string PaintKept(x11window::Display& display, Window window, const Geometry& part,
                      runfolder::LineCount& frames, std::chrono::steady_clock::time_point end)
{
    display.Paint(window, part.x, part.y, static_cast<unsigned>(part.width),
                  static_cast<unsigned>(part.height));
    const int from = frames.Now();
    do
    {
        // Counted before the look: frames that began after the paint, all drawn over it unless
        // paused.
        const int drawn = frames.Now() - from;
        const int painted = display.PaintedPixels(window, part.x, part.y, part.width, part.height);
        if (painted == 0)
        {
            return "drawn over";
        }
        if (painted == part.width * part.height && drawn >= 20)
        {
            return "kept";
        }
        std::this_thread::sleep_for(milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return "neither";
}

// What the game does with its window: "drawing" or "paused", as paint on its top middle fares,
// or "neither". A game about to pause may draw a frame or two before it sees why: with a pause
// awaited, paint drawn over is put on again until the time is up.
std::string Drawing(x11window::Display& display, Window window, const std::string& folder,
                    bool pauseAwaited)
{
    const Geometry part = {display.GeometryOf(window).width / 2 - 16, 40, 32, 32};
    runfolder::LineCount frames(folder + "/Log.txt", RunningLine);
    const auto end = std::chrono::steady_clock::now() + changeTime;
    std::string paint = PaintKept(display, window, part, frames, end);
    while (pauseAwaited && paint == "drawn over" && std::chrono::steady_clock::now() < end)
    {
        paint = PaintKept(display, window, part, frames, end);
    }
    return paint == "drawn over" ? "drawing" : paint == "kept" ? "paused" : "neither";
}

// The leak check of the sanitizer build told to pass over SDL's own allocations as well as what the
// run passes over already, for a game that sees its display change size: SDL 2.26 drops the
// display it knew then without freeing its name and records. Outside that build nothing reads it.
std::vector<std::pair<std::string, std::string>> SdlLeaksPassedOver(const std::string& folder)
{
    const char* inherited = std::getenv("LSAN_OPTIONS");
    std::string options = inherited != nullptr ? inherited : "";
    std::string passedOver;
    const std::string key = "suppressions=";
    const std::size_t at = options.find(key);
    if (at != std::string::npos)
    {
        const std::size_t end = options.find(':', at);
        std::ifstream in(options.substr(at + key.size(), end - (at + key.size())));
        passedOver.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        options.erase(at, end == std::string::npos ? end : end + 1 - at);
    }
    const std::string path = folder + "/lsan.supp";
    std::ofstream(path) << passedOver << "\nleak:libSDL2-2.0.so\n";
    return {{"LSAN_OPTIONS", options + ":suppressions=" + path}};
}

TEST(Window, ADisplayThatChangesSizeLeavesAWindowThatNoLongerCoversItWindowedAndOneThatDoesDrawn)
{
    // When the focus goes to another window: before the display changes, after, or not at all.
    enum Away
    {
        before,
        after,
        never,
    };
    struct Row
    {
        const char* name;
        const Manager* manager; // null: none runs
        Away away;
        bool fullScreenAfter; // the window covers the display at its new size
    };
    // clang-format off
    const Row rows[] = {
        // name                                        manager   away    fullScreenAfter
        {"no manager, resized in play",                nullptr,  after,  false},
        {"no manager, resized in play, never away",    nullptr,  never,  false},
        {"no manager, resized while paused",           nullptr,  before, false},
        {"openbox, resized while paused",              &openbox, before, true},
    };
    // clang-format on
    const Size larger = {1600, 1200};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A failed row ends that row alone.
        [&]
        {
            xserver::Server server("1280x1024x24", xserver::Server::resizable);
            ASSERT_TRUE(server.Started()) << "no resizable X server of the test's own";
            const std::string folder = runfolder::Make("display-resized");
            std::unique_ptr<xserver::WindowManager> manager;
            x11window::Display display(server.Name().c_str());
            ASSERT_TRUE(display.IsOpen());
            if (row.manager != nullptr)
            {
                manager = std::make_unique<xserver::WindowManager>(
                    server, row.manager->program, ArgumentsFor(*row.manager, folder));
                ASSERT_TRUE(display.WaitForWindowManager(changeTime)) << "no manager";
            }
            gameprocess::Game game(StartOn(server, folder, SdlLeaksPassedOver(folder)));
            Window window = 0;
            ASSERT_NO_FATAL_FAILURE(WaitUntilRunning(game, folder, display, &window));
            Seen seen = {};
            Geometry windowed = {};
            if (manager != nullptr)
            {
                ASSERT_NO_FATAL_FAILURE(WaitUntilManaged(*row.manager, display, window, &windowed));
            }
            else
            {
                ASSERT_TRUE(WaitForPicture(
                    display, window,
                    [](const Geometry& g) { return g.width == 800 && g.height == 600; }, &seen))
                    << "windowed: " << Text(seen);
                windowed = seen.geometry;
            }
            const std::string focus = "windowfocus --sync " + std::to_string(window);
            EXPECT_EQ(Xdo(server, focus), 0);
            EXPECT_EQ(Xdo(server, "key alt+Return"), 0);
            ASSERT_TRUE(WaitForPicture(display, window, CoversTheScreen, &seen))
                << "full screen: " << Text(seen);

            // The focus goes to a window that hides none of the pixels the picture's checks read
            // at either size: between the first two columns read, under the horizon and above the
            // bottom corners. Full screen without the focus, the game pauses.
            const Window other = display.MapOtherWindow(200, 900, 60, 40);
            const std::string away = "windowfocus --sync " + std::to_string(other);
            if (row.away == before)
            {
                EXPECT_EQ(Xdo(server, away), 0);
                EXPECT_EQ(Drawing(display, window, folder, true), "paused") << "full screen, away";
            }

            std::string said;
            ASSERT_TRUE(server.Resize("1600x1200", &said)) << "xrandr: " << said;
            // Without a manager nobody moves the window, which covers the display no more.
            const bool shown = WaitForPicture(
                display, window,
                [&](const Geometry& g)
                { return row.fullScreenAfter ? Covers(g, larger) : CoversTheScreen(g); },
                &seen);
            const char* resized = row.fullScreenAfter ? "1600x1200+0+0" : "1280x1024+0+0";
            std::printf("%s, the display resized: %s, expected %s\n", row.name, Text(seen).c_str(),
                        resized);
            EXPECT_TRUE(shown) << "the display resized: " << Text(seen) << ", expected " << resized;
            const Geometry afterChange = seen.geometry;
            if (row.away == after)
            {
                EXPECT_EQ(Xdo(server, away), 0);
            }
            if (row.away != never)
            {
                // Windowed, the game plays on without the focus; full screen, it stays paused.
                const std::string drawing = Drawing(display, window, folder, row.fullScreenAfter);
                const char* wanted = row.fullScreenAfter ? "paused" : "drawing";
                std::printf("%s, away after the change: %s, expected %s\n", row.name,
                            drawing.c_str(), wanted);
                EXPECT_EQ(drawing, wanted) << "away after the change";
            }

            // Each Alt+Enter goes from what the screen shows; full screen covers the display at
            // its new size, and leaving it goes back to where the window was windowed last: where
            // the manager put it, or where the display change left it.
            const Geometry back = manager != nullptr ? windowed : afterChange;
            EXPECT_TRUE(AltEnterSwitches(server, display, window, row.name, row.fullScreenAfter, 2,
                                         "1600x1200+0+0", back));

            display.DestroyWindow(other);
            ExpectClosedAsUsual(display, window, game, folder);
            EXPECT_EQ(ErrorLinesWith(folder, "DXUT"), Lines{});
        }();
    }
}

std::string FocusText(Window focus, Window game)
{
    if (focus == game)
    {
        return "the game's window";
    }
    char text[64];
    std::snprintf(text, sizeof text, "window 0x%lx", static_cast<unsigned long>(focus));
    return focus == None ? "none" : focus == PointerRoot ? "PointerRoot" : text;
}

TEST(Window, AManagerGoneUnderTheFullScreenGameLeavesItTheFocusAndPlayableByKeysAlone)
{
    struct Row
    {
        const char* name;
        int signal;       // how openbox ends
        bool coversAfter; // the window still covers the display once openbox has gone
    };
    // clang-format off
    const Row rows[] = {
        // name               signal   coversAfter
        {"openbox killed",    SIGKILL, true},
        {"openbox ended",     SIGTERM, false},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A failed row ends that row alone.
        [&]
        {
            xserver::Server server;
            ASSERT_TRUE(server.Started()) << "no X server of the test's own";
            const std::string folder = runfolder::Make("manager-gone-keys");
            xserver::WindowManager manager(server, openbox.program, ArgumentsFor(openbox, folder));
            x11window::Display display(server.Name().c_str());
            ASSERT_TRUE(display.IsOpen());
            ASSERT_TRUE(display.WaitForWindowManager(changeTime)) << "no manager";
            gameprocess::Game game(StartOn(server, folder));
            Window window = 0;
            ASSERT_NO_FATAL_FAILURE(WaitUntilRunning(game, folder, display, &window));
            Geometry windowed = {};
            ASSERT_NO_FATAL_FAILURE(WaitUntilManaged(openbox, display, window, &windowed));
            EXPECT_EQ(Xdo(server, "windowfocus --sync " + std::to_string(window)), 0);
            EXPECT_EQ(Xdo(server, "key alt+Return"), 0);
            Seen seen = {};
            ASSERT_TRUE(WaitForPicture(display, window, CoversTheScreen, &seen))
                << "full screen: " << Text(seen);

            manager.End(row.signal);
            ASSERT_TRUE(display.WaitForNoWindowManager(changeTime)) << "openbox stays";
            ASSERT_TRUE(WaitForPicture(
                display, window,
                [&](const Geometry& g)
                {
                    return row.coversAfter ? CoversTheScreen(g)
                                           : !CoversTheScreen(g) && g.width == windowed.width &&
                                                 g.height == windowed.height;
                },
                &seen))
                << "openbox gone: " << Text(seen);
            const Geometry left = seen.geometry;

            // Nobody gives the window the focus now, the test no more than anyone: a focus given
            // here would hide a game that waits for it.
            Window focus = display.KeyboardFocus();
            const auto end = std::chrono::steady_clock::now() + changeTime;
            while (focus != window && std::chrono::steady_clock::now() < end)
            {
                std::this_thread::sleep_for(milliseconds(20));
                focus = display.KeyboardFocus();
            }
            std::printf("%s, the focus: %s\n", row.name, FocusText(focus, window).c_str());
            EXPECT_EQ(focus, window) << "the focus is on " << FocusText(focus, window);

            // Holding W flies the camera towards the far wall, whose foot sinks on the screen.
            const std::vector<int> start =
                arena::ColumnsHorizon(display, window, left.width, left.height);
            ASSERT_GT(start[1], 0) << "no horizon in " << Text(left);
            EXPECT_EQ(Xdo(server, "keydown w"), 0);
            std::vector<int> flown = start;
            const auto flight = std::chrono::steady_clock::now() + changeTime;
            while (flown[1] < start[1] + 3 && std::chrono::steady_clock::now() < flight)
            {
                std::this_thread::sleep_for(milliseconds(20));
                flown = arena::ColumnsHorizon(display, window, left.width, left.height);
            }
            EXPECT_EQ(Xdo(server, "keyup w"), 0);
            std::printf("%s, W held: the horizon went from row %d to %d\n", row.name, start[1],
                        flown[1]);
            EXPECT_GE(flown[1], start[1] + 3)
                << "W did not fly the camera: the horizon went from row " << start[1] << " to "
                << flown[1];

            ExpectClosedAsUsual(display, window, game, folder);
            EXPECT_EQ(ErrorLinesWith(folder, "DXUT"), Lines{});
        }();
    }
}

} // namespace
