// The real game, played under the X server through real X input, watched through screenshots of
// its window and heard through the sound library's WAV-file output; then started with no display.
#include <gtest/gtest.h>

// Xlib's macros come after the test framework.
#include "tests/end_to_end/arena.h"
#include "tests/end_to_end/gameprocess.h"
#include "tests/end_to_end/limits.h"
#include "tests/end_to_end/runfolder.h"
#include "tests/end_to_end/wave.h"
#include "tests/end_to_end/x11window.h"
#include "tests/support/children.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using x11window::Image;
using x11window::Pixel;

namespace
{

using arena::ColumnsHorizon;
using arena::Horizon;
using arena::HorizonRow;
using arena::IsFloor;
using arena::IsPurple;
using arena::IsRed;
using arena::IsWall;
using arena::StartHorizonRow;
using limits::changeTime;
using limits::endTime;
using limits::startTime;
using runfolder::EarlierLine;
using runfolder::EndLines;
using runfolder::Lines;
using runfolder::ReadLines;
using runfolder::StartingWith;
using runfolder::StartLines;
using std::chrono::milliseconds;

// xdotool on the test's display, for the keys and the mouse a player works.
int Xdo(const std::string& arguments)
{
    return children::Run(children::Words("xdotool " + arguments), {}, changeTime);
}

void Pause(int ms)
{
    std::this_thread::sleep_for(milliseconds(ms));
}

// Whether the condition came true within the time.
template <typename Condition> bool WaitFor(Condition condition, milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
        {
            return false;
        }
        Pause(20);
    }
    return true;
}

long long FileSize(const std::string& path)
{
    struct stat file = {};
    return stat(path.c_str(), &file) == 0 ? static_cast<long long>(file.st_size) : -1;
}

template <typename Test> int CountPixels(const Image& image, Test test)
{
    int count = 0;
    for (const Pixel& p : image.pixels)
    {
        count += test(p) ? 1 : 0;
    }
    return count;
}

// The mean column of the pixels that pass, or -1 when none does.
template <typename Test> double MeanColumn(const Image& image, Test test)
{
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < image.height; ++y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            if (test(image.At(x, y)))
            {
                sum += x;
                ++count;
            }
        }
    }
    return count > 0 ? sum / count : -1.0;
}

std::string Text(const std::vector<int>& rows)
{
    std::ostringstream out;
    for (int row : rows)
    {
        out << row << " ";
    }
    return out.str();
}

// Captures the window every apart until two captures in a row read alike with at least two
// frames drawn between them, and gives the second of them; the last capture, with settled
// false, when the time is up first. Apart is well above a frame, so that a picture still
// changing shows it; a capture taken before two more frames came is no picture to compare.
// frames counts the running state's line, which each frame logs before it draws until the first
// shot: of the lines logged after one capture and before the next, all but the last are of
// frames drawn in between.
template <typename Read>
Image Settled(x11window::Display& display, Window window, Read read, runfolder::LineCount& frames,
              milliseconds apart, milliseconds timeout, bool* settled)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    Image image = display.Capture(window);
    auto last = read(image);
    int loggedAfterLast = frames.Now();
    *settled = false;
    while (!*settled && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(apart);
        const int drawn = frames.Now() - loggedAfterLast - 1;
        image = display.Capture(window);
        if (drawn < 2)
        {
            continue;
        }
        const auto now = read(image);
        *settled = now == last;
        last = now;
        loggedAfterLast = frames.Now();
    }
    return image;
}

std::string HorizonText(const Image& image)
{
    return Text(Horizon(image));
}

// Where the view stands: the horizon and the box's mean column.
std::string ViewText(const Image& image)
{
    return HorizonText(image) + std::to_string(std::lround(MeanColumn(image, IsRed)));
}

// The first picture that shows the arena from the running state's starting eye, or the last
// one taken when the time is up.
Image WaitForArena(x11window::Display& display, Window window, milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    Image image;
    do
    {
        image = display.Capture(window);
        if (image.width == 800 && image.height == 600 && IsWall(image.At(400, 150)) &&
            std::abs(HorizonRow(image, 400) - StartHorizonRow) <= 3)
        {
            break;
        }
        Pause(50);
    } while (std::chrono::steady_clock::now() < end);
    return image;
}

// Kept next to the run for a look when something fails.
void Save(const Image& image, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (const Pixel& p : image.pixels)
    {
        out << static_cast<char>(p.r) << static_cast<char>(p.g) << static_cast<char>(p.b);
    }
}

// The first time in seconds at which the frequency sounds, in windows of 20 ms; -1 for never.
double FirstSounding(const wave::Recording& recording, double hertz, double threshold)
{
    for (double t = 0.0; t + 0.02 <= recording.Seconds(); t += 0.01)
    {
        if (recording.Amplitude(hertz, t, t + 0.02) > threshold)
        {
            return t;
        }
    }
    return -1.0;
}

// Times in seconds at which the frequency rises clear of the quiet, in windows of 20 ms.
std::vector<double> Onsets(const wave::Recording& recording, double hertz, double threshold)
{
    std::vector<double> onsets;
    double quietSince = 0.0;
    bool sounding = false;
    for (double t = 0.0; t + 0.02 <= recording.Seconds(); t += 0.01)
    {
        const double amplitude = recording.Amplitude(hertz, t, t + 0.02);
        if (amplitude > threshold)
        {
            if (!sounding && t - quietSince > 0.3)
            {
                onsets.push_back(t);
            }
            sounding = true;
        }
        else if (amplitude < threshold / 2.0)
        {
            if (sounding)
            {
                quietSince = t;
            }
            sounding = false;
        }
    }
    return onsets;
}

TEST(EndToEnd, PlayedWithRealInputSeenAndHeard)
{
    x11window::Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";

    const std::string folder = runfolder::Make("play");
    const std::string config = folder + "/alsoft.conf";
    {
        std::ofstream out(config);
        out << "drivers = wave\n[wave]\nfile = " << folder << "/output.wav\n";
    }
    // The command line is not read: these change nothing.
    gameprocess::Game game(DORVASK_PROGRAM, folder, {{"ALSOFT_CONF", config}}, {"ALSOFT_DRIVERS"},
                           {"-fullscreen", "Log.txt", "an argument"});
    ASSERT_TRUE(game.Started());
    // The pictures are compared for standing still only before the shot.
    runfolder::LineCount frames(folder + "/Log.txt", runfolder::RunningLine);

    const Window window = display.WaitForWindow("Dorvask", startTime);
    ASSERT_NE(window, 0u) << "no window titled Dorvask; " << game.Where();
    const std::string id = std::to_string(window);
    EXPECT_EQ(Xdo("windowfocus --sync " + id), 0);

    // The arena from the start: the far wall over the floor, the horizon just under the middle.
    const Image arena = WaitForArena(display, window, startTime);
    Save(arena, folder + "/arena.ppm");
    ASSERT_EQ(arena.width, 800) << game.Where();
    ASSERT_EQ(arena.height, 600) << game.Where();
    const int columns[] = {250, 400, 550, 650};
    int startHorizon[4];
    for (int i = 0; i < 4; ++i)
    {
        const int x = columns[i];
        startHorizon[i] = HorizonRow(arena, x);
        EXPECT_TRUE(IsWall(arena.At(x, 150))) << "no wall at (" << x << ", 150)";
        EXPECT_TRUE(IsFloor(arena.At(x, 500))) << "no floor at (" << x << ", 500)";
        EXPECT_NEAR(startHorizon[i], StartHorizonRow, 3) << "horizon in column " << x;
    }
    EXPECT_EQ(CountPixels(arena, IsPurple), 0);

    // Holding "W" flies towards the far wall, so its foot sinks on the screen. It is held until
    // the foot has sunk as far as about 4 s of flight take it (12 units), however fast the
    // frames come, and the picture then stands still. Within a row of there, each look is
    // taken with the game held still, and W let go before it goes on: the camera then stops
    // within a frame of the picture that decided it, however long the look and xdotool take.
    // The looks read the watched columns alone, so that the game is held no longer than need
    // be. Each row the foot was seen at took a frame of its own.
    const int target = startHorizon[1] + 6;
    std::set<int> rowsSeen = {startHorizon[1]};
    std::vector<int> atRelease;
    EXPECT_EQ(Xdo("keydown w"), 0);
    const auto flightEnd = std::chrono::steady_clock::now() + changeTime;
    while (atRelease.empty() && std::chrono::steady_clock::now() < flightEnd)
    {
        const int row = ColumnsHorizon(display, window)[1];
        if (row >= 0)
        {
            rowsSeen.insert(row);
        }
        if (row >= target - 1)
        {
            ASSERT_TRUE(game.Hold()) << game.Outcome();
            const std::vector<int> still = ColumnsHorizon(display, window);
            if (still[1] >= 0)
            {
                rowsSeen.insert(still[1]);
            }
            if (still[1] >= target)
            {
                atRelease = still;
                EXPECT_EQ(Xdo("keyup w"), 0);
            }
            game.Continue();
        }
        Pause(20);
    }
    if (atRelease.empty())
    {
        EXPECT_EQ(Xdo("keyup w"), 0);
    }
    ASSERT_FALSE(atRelease.empty())
        << "W did not fly the foot of the far wall down to row " << target << "; " << game.Where();
    bool stood = false;
    const Image flown =
        Settled(display, window, HorizonText, frames, milliseconds(600), changeTime, &stood);
    Save(flown, folder + "/flown.ppm");
    EXPECT_TRUE(stood) << "the camera flew on after W was let go";
    for (int i = 0; i < 4; ++i)
    {
        const int row = HorizonRow(flown, columns[i]);
        EXPECT_GE(row, startHorizon[i] + 3) << "horizon in column " << columns[i] << " went from "
                                            << startHorizon[i] << " to " << row;
        EXPECT_LE(row - atRelease[i], 1)
            << "horizon in column " << columns[i] << " was at " << atRelease[i]
            << " as W was let go, then flew on to " << row;
    }
    // The box has come down off to the right, out of view.
    EXPECT_LT(CountPixels(flown, IsRed), 50);

    // Moving the mouse right turns the view right: the box comes into view from the right and
    // then slides left across the picture. 50 counts turn by 0.1 rad, about 70 pixels here.
    // Each step waits for the view to stand still, so that a slow frame cannot carry the turn
    // past the box before the picture shows it. Each view it stood at took a frame of its own.
    Image turned;
    int steps = 0;
    bool still = false;
    std::set<std::string> viewsSeen;
    for (; steps < 16; ++steps)
    {
        EXPECT_EQ(Xdo("mousemove_relative -- 50 0"), 0);
        turned = Settled(display, window, ViewText, frames, milliseconds(150), changeTime, &still);
        ASSERT_TRUE(still) << "the view did not stand still after turning " << steps + 1
                           << " times";
        viewsSeen.insert(ViewText(turned));
        if (CountPixels(turned, IsRed) > 300 && MeanColumn(turned, IsRed) < 700.0)
        {
            break;
        }
    }
    Save(turned, folder + "/turned.ppm");
    ASSERT_LT(steps, 16) << "the box did not come into view while turning right";
    EXPECT_GE(steps, 3) << "the box was in view before turning far enough";
    const double cameInAt = MeanColumn(turned, IsRed);
    EXPECT_EQ(Xdo("mousemove_relative -- 50 0"), 0);
    viewsSeen.insert(ViewText(
        Settled(display, window, ViewText, frames, milliseconds(150), changeTime, &still)));
    EXPECT_TRUE(still) << "the view did not stand still after turning once more";
    EXPECT_EQ(Xdo("mousemove_relative -- 50 0"), 0);
    turned = Settled(display, window, ViewText, frames, milliseconds(300), changeTime, &still);
    EXPECT_TRUE(still) << "the view did not stand still after turning twice more";
    viewsSeen.insert(ViewText(turned));
    const double movedTo = MeanColumn(turned, IsRed);
    EXPECT_LT(movedTo, cameInAt - 60.0)
        << "turning further right moved the box from column " << cameInAt << " to " << movedTo;
    EXPECT_GT(movedTo, 150.0);
    EXPECT_EQ(CountPixels(turned, IsPurple), 0);

    // A click fires the purple ball from the eye; it shows while it flies off. The button is
    // held until the ball shows, so that a frame's poll sees it down however slow the frames;
    // the ball is then watched until it shows smaller than at its largest, flying off.
    EXPECT_EQ(Xdo("mousedown 1"), 0);
    int mostPurple = 0;
    int lastPurple = 0;
    Image ball;
    auto lookForTheBall = [&]
    {
        const Image image = display.Capture(window);
        lastPurple = CountPixels(image, IsPurple);
        if (lastPurple > mostPurple)
        {
            mostPurple = lastPurple;
            ball = image;
        }
    };
    const auto clickEnd = std::chrono::steady_clock::now() + changeTime;
    while (mostPurple == 0 && std::chrono::steady_clock::now() < clickEnd)
    {
        lookForTheBall();
        Pause(10);
    }
    EXPECT_EQ(Xdo("mouseup 1"), 0);
    while (mostPurple > 0 && lastPurple >= mostPurple &&
           std::chrono::steady_clock::now() < clickEnd)
    {
        Pause(10);
        lookForTheBall();
    }
    if (mostPurple > 0)
    {
        Save(ball, folder + "/ball.ppm");
    }
    EXPECT_GT(mostPurple, 100) << "no purple ball seen after the click";
    EXPECT_LT(lastPurple, mostPurple)
        << "the ball did not fly off: it never showed smaller than " << mostPurple << " pixels";
    // Fired along the view, it flies away from the middle of the picture.
    EXPECT_NEAR(MeanColumn(ball, IsPurple), 400.0, 40.0);

    // The sound plays on until the window closes: the recording still grows.
    const std::string recording = folder + "/output.wav";
    const long long grown = FileSize(recording);
    EXPECT_TRUE(WaitFor([&] { return FileSize(recording) > grown; }, changeTime))
        << "the recording stopped growing at " << grown << " bytes while the game ran";

    // Closed as a window manager closes it.
    display.SendDeleteWindow(window);
    const int code = game.Wait(endTime);
    EXPECT_EQ(code, 0) << "closed, " << game.Outcome();
    EXPECT_TRUE(display.WaitUntilGone(window, endTime)) << "the window stayed after the game ended";

    const Lines log = ReadLines(folder + "/Log.txt");
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0], EarlierLine);
    EXPECT_EQ(Lines(log.begin() + 1, log.begin() + 4), StartLines);
    EXPECT_EQ(Lines(log.end() - 2, log.end()), EndLines);

    // Each frame before the first shot asks in vain for the ball; polls before the window had
    // the focus find the devices not acquired. Beyond those, the run logs only the state
    // registrations and the first shot's two warnings: the sounds loaded and played.
    const std::string noBallPosition = runfolder::RunningLine;
    const std::string noBallOrientation =
        "Warning: ODEPhysics - GetBodyOrientation - Body doesn't exist";
    const std::string notAcquired = "!!Error: DIInput - Input polled but not ready and/or aquired";
    Lines rest;
    int framesWithoutBall = 0;
    bool afterShot = false;
    int askedAfterShot = 0;
    for (const std::string& line : log)
    {
        if (line == noBallPosition || line == noBallOrientation)
        {
            framesWithoutBall += line == noBallPosition ? 1 : 0;
            askedAfterShot += afterShot ? 1 : 0;
        }
        else if (line != notAcquired)
        {
            rest.push_back(line);
            afterShot = afterShot || line.find("DestroyObject") != std::string::npos;
        }
    }
    EXPECT_EQ(rest, (Lines{EarlierLine, StartLines[0], StartLines[1], StartLines[2],
                           "Debug:   System - State Registered LoadingState",
                           "Debug:   System - State Registered RunningState",
                           "Debug:   System - State Registered UnloadingState",
                           "Warning: D3DGraphics - DestroyObject - Object doesn't exist",
                           "Warning: ODEPhysics - DestroyBody - Body doesn't exist", EndLines[0],
                           EndLines[1]}));
    // Every place and view the test saw took a frame, and each frame asked.
    const std::size_t seen = rowsSeen.size() + viewsSeen.size();
    std::printf("%d frames asked for the ball; %zu places and views were seen.\n",
                framesWithoutBall, seen);
    EXPECT_GE(static_cast<std::size_t>(framesWithoutBall), seen)
        << "frames that asked for the ball: " << framesWithoutBall
        << "; pictures of different places and views seen before the shot: " << seen;
    EXPECT_EQ(askedAfterShot, 0);

    // The tone follows the box all along from the running state's start; the ding sounds once,
    // as the box first comes down, about 4.1 s later.
    const wave::Recording sound = wave::Read(recording);
    ASSERT_GT(sound.rate, 0) << "no sound written";
    const double toneStart = FirstSounding(sound, 220.0, 0.002);
    ASSERT_GE(toneStart, 0.0) << "no tone heard in " << sound.Seconds() << " s";
    int toneWindows = 0;
    int heard = 0;
    for (double t = toneStart; t + 0.1 <= sound.Seconds() - 0.5; t += 0.1)
    {
        ++toneWindows;
        heard += sound.Amplitude(220.0, t, t + 0.1) > 0.002 ? 1 : 0;
    }
    EXPECT_GE(heard, toneWindows * 9 / 10) << "tone heard in " << heard << " of " << toneWindows;
    const std::vector<double> dings = Onsets(sound, 2428.8, 0.004);
    ASSERT_EQ(dings.size(), 1u) << "dings heard: " << dings.size();
    std::printf("The tone started %.3f s into the recording, the ding %.3f s after it.\n",
                toneStart, dings[0] - toneStart);
    // Never early; later on a loaded machine, whose frames longer than the 0.1 s that a frame's
    // time is cut to slow the game's time against the recording's.
    EXPECT_GE(dings[0] - toneStart, 3.8)
        << "the tone started at " << toneStart << " s, the ding at " << dings[0] << " s";
    EXPECT_LE(dings[0] - toneStart, 5.0)
        << "the tone started at " << toneStart << " s, the ding at " << dings[0] << " s";
}

TEST(EndToEnd, AKeyLetGoInAnotherWindowStopsTheCameraWhenTheFocusComesBack)
{
    x11window::Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    const std::string folder = runfolder::Make("focus");
    gameprocess::Game game(DORVASK_PROGRAM, folder, {{"ALSOFT_DRIVERS", "null"}}, {});
    ASSERT_TRUE(game.Started());
    // Nothing is shot here.
    runfolder::LineCount frames(folder + "/Log.txt", runfolder::RunningLine);
    const Window window = display.WaitForWindow("Dorvask", startTime);
    ASSERT_NE(window, 0u) << "no window titled Dorvask; " << game.Where();
    const std::string id = std::to_string(window);
    EXPECT_EQ(Xdo("windowfocus --sync " + id), 0);
    const Image arena = WaitForArena(display, window, startTime);
    ASSERT_EQ(arena.width, 800) << game.Where();
    const std::vector<int> start = Horizon(arena);

    // Flying towards the far wall: its foot sinks on the screen.
    EXPECT_EQ(Xdo("keydown w"), 0);
    std::vector<int> flying = start;
    const auto flightEnd = std::chrono::steady_clock::now() + changeTime;
    while (flying[1] < start[1] + 2 && std::chrono::steady_clock::now() < flightEnd)
    {
        Pause(50);
        flying = Horizon(display.Capture(window));
    }
    ASSERT_GE(flying[1], start[1] + 2) << "W did not fly the camera";

    // W is let go while another window has the focus, and the focus comes back. Away, the
    // game cannot read the keyboard and flies on, for as long as xdotool takes to bring the
    // focus back; where it stands once the focus is back is where it should stop.
    const Window other = display.MapOtherWindow(1180, 924, 80, 80);
    EXPECT_EQ(Xdo("windowfocus --sync " + std::to_string(other)), 0);
    EXPECT_EQ(Xdo("keyup w"), 0);
    const std::vector<int> away = Horizon(display.Capture(window));
    EXPECT_EQ(Xdo("windowfocus --sync " + id), 0);
    const std::vector<int> focused = Horizon(display.Capture(window));
    // Flying, the foot sinks by more than a row in 1.5 s here: two captures that far apart
    // alike show the camera standing.
    bool stood = false;
    const Image back =
        Settled(display, window, HorizonText, frames, milliseconds(1500), changeTime, &stood);
    Save(back, folder + "/back.ppm");
    display.DestroyWindow(other);

    // Back in focus, the camera stops within the first frames: it moves no further than a row
    // from where it stood as the focus came back, and never back towards where it was away.
    const std::vector<int> stopped = Horizon(back);
    // A camera that flew on ends past the wall, where no horizon shows and the pictures agree.
    EXPECT_TRUE(stood && stopped[1] > 0)
        << "the camera flew on after the focus came back, to " << Text(stopped);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_LE(stopped[i] - focused[i], 1) << "away at " << Text(away) << "focused at "
                                              << Text(focused) << "stopped at " << Text(stopped);
        EXPECT_GE(stopped[i], away[i])
            << "away at " << Text(away) << "stopped at " << Text(stopped);
    }

    display.SendDeleteWindow(window);
    EXPECT_EQ(game.Wait(endTime), 0) << "closed, " << game.Outcome();
}

TEST(EndToEnd, WithNoDisplayItEndsAtOnceWithTheFrameworksCodeAndACompleteLog)
{
    const std::string folder = runfolder::Make("nodisplay");
    // No X server to reach, and no video driver named: the game must not settle for one
    // without a display.
    gameprocess::Game game(DORVASK_PROGRAM, folder, {{"ALSOFT_DRIVERS", "null"}},
                           {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    ASSERT_TRUE(game.Started());
    const int code = game.Wait(endTime);
    EXPECT_GT(code, 0) << game.Outcome();
    // At once: it waits on nothing, neither a display nor a retry, so its main thread hardly
    // sleeps; a busy machine keeps it from a processor longer, which is not sleep.
    const double asleep = game.SecondsAsleep();
    std::printf("The game's main thread slept %.3f s.\n", asleep);
    EXPECT_GE(asleep, 0.0) << "the game's main thread could not be read as it ended";
    EXPECT_LT(asleep, 0.5) << "the game's main thread slept " << asleep << " s before it ended";

    // A failing service may log between the second line and the registration.
    const Lines log = ReadLines(folder + "/Log.txt");
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0], EarlierLine);
    EXPECT_EQ(Lines(log.begin() + 1, log.begin() + 3),
              Lines(StartLines.begin(), StartLines.begin() + 2));
    EXPECT_EQ(StartingWith(log, "Debug:"), Lines{StartLines[2]});
    EXPECT_EQ(Lines(log.end() - 2, log.end()), EndLines);
}

} // namespace
