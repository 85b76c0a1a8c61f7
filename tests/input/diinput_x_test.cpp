// The input service on the real layer and a real X window: keys, motion, wheel and buttons sent
// with xdotool arrive as named events, and losing the focus gives the devices up.
#include "input/diinput.h"

#include "eventrecorder.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

// Last: it brings in Xlib's macros.
#include "tests/platform/dinput/xwindow.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using Veltrane::DIInput;

namespace
{

typedef std::vector<std::string> Lines;

class RealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Valid()) << SDL_GetError();
        ASSERT_TRUE(window.Focus());
        static int instance;
        input.SetEventHandler(&events);
        input.SetHInstance(reinterpret_cast<HINSTANCE>(&instance));
        input.SetHWnd(window.Handle());
        input.Initialize();
        input.Acquire();
        ASSERT_TRUE(input.IsInitialized());
        ASSERT_TRUE(input.IsAcquired());
        Frames(3);
        ASSERT_EQ(events.Take(), Lines());
        ASSERT_EQ(log.Take(), Lines());
    }

    // Runs frames as the game's loop does (pump, then poll) until count events came, or ten
    // seconds passed, then a few more frames so that surplus events show.
    Lines PollFor(std::size_t count)
    {
        Lines seen;
        XWindow::PumpUntil(
            [&]
            {
                input.Poll();
                for (const std::string& event : events.Take())
                {
                    seen.push_back(event);
                }
                return seen.size() >= count;
            });
        Frames(5);
        for (const std::string& event : events.Take())
        {
            seen.push_back(event);
        }
        return seen;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            XWindow::Pump(10);
            input.Poll();
        }
    }
    // The motion events' x, y and wheel added up, or "" when another event came.
    std::string SummedMotion(const Lines& moves)
    {
        float x = 0, y = 0, z = 0;
        for (const std::string& move : moves)
        {
            std::istringstream in(move);
            std::string word;
            float dx = 0, dy = 0, dz = 0;
            if (!(in >> word >> dx >> dy >> dz) || word != "move")
            {
                return "";
            }
            x += dx;
            y += dy;
            z += dz;
        }
        std::ostringstream out;
        out << x << " " << y << " " << z;
        return out.str();
    }
    // Waits for motion adding up to the expected counts.
    std::string MotionAfter(const std::string& command, const std::string& expected)
    {
        EXPECT_TRUE(XWindow::Xdo(command));
        Lines moves;
        XWindow::PumpUntil(
            [&]
            {
                input.Poll();
                for (const std::string& event : events.Take())
                {
                    moves.push_back(event);
                }
                return SummedMotion(moves) == expected;
            });
        Frames(5);
        for (const std::string& event : events.Take())
        {
            moves.push_back(event);
        }
        return SummedMotion(moves);
    }

    LogCapture log;
    XWindow window{"real input"};
    EventRecorder events;
    DIInput input{nullptr};
};

TEST_F(RealInput, KeysArriveByName)
{
    ASSERT_TRUE(XWindow::Xdo("keydown w"));
    EXPECT_EQ(PollFor(1), Lines({"down W"}));
    ASSERT_TRUE(XWindow::Xdo("keydown s"));
    EXPECT_EQ(PollFor(1), Lines({"down S"}));
    ASSERT_TRUE(XWindow::Xdo("keyup s"));
    EXPECT_EQ(PollFor(1), Lines({"up S"}));
    ASSERT_TRUE(XWindow::Xdo("keyup w"));
    EXPECT_EQ(PollFor(1), Lines({"up W"}));
    ASSERT_TRUE(XWindow::Xdo("keydown space keydown Up"));
    const Lines downs = PollFor(2);
    ASSERT_TRUE(XWindow::Xdo("keyup space keyup Up"));
    const Lines ups = PollFor(2);
    EXPECT_EQ(downs, Lines({"down SPACE", "down UP"}));
    EXPECT_EQ(ups, Lines({"up SPACE", "up UP"}));
    EXPECT_EQ(log.Take(), Lines());
}

TEST_F(RealInput, MotionWheelAndButtonsArriveWithTheirCounts)
{
    EXPECT_EQ(MotionAfter("mousemove_relative 40 15", "40 15 0"), "40 15 0");
    EXPECT_EQ(MotionAfter("mousemove_relative -- -25 -5", "-25 -5 0"), "-25 -5 0");
    EXPECT_EQ(MotionAfter("click 4", "0 0 120"), "0 0 120");
    EXPECT_EQ(MotionAfter("click 5", "0 0 -120"), "0 0 -120");

    ASSERT_TRUE(XWindow::Xdo("mousedown 1"));
    EXPECT_EQ(PollFor(1), Lines({"down Mouse Button 1"}));
    ASSERT_TRUE(XWindow::Xdo("mousedown 3"));
    EXPECT_EQ(PollFor(1), Lines({"down Mouse Button 2"}));
    ASSERT_TRUE(XWindow::Xdo("mouseup 1"));
    EXPECT_EQ(PollFor(1), Lines({"up Mouse Button 1"}));
    ASSERT_TRUE(XWindow::Xdo("mouseup 3"));
    EXPECT_EQ(PollFor(1), Lines({"up Mouse Button 2"}));
    EXPECT_EQ(log.Take(), Lines());
}

TEST_F(RealInput, LosingTheFocusGivesTheDevicesUp)
{
    ASSERT_TRUE(XWindow::Xdo("keydown w"));
    EXPECT_EQ(PollFor(1), Lines({"down W"}));
    ASSERT_TRUE(SDL_GetRelativeMouseMode());

    // The window loses the focus; W is let go elsewhere.
    XWindow other("other", 500, 100);
    ASSERT_TRUE(other.Focus());
    ASSERT_TRUE(XWindow::Xdo("keyup w"));
    Frames(2);
    EXPECT_EQ(events.Take(), Lines());
    EXPECT_FALSE(SDL_GetRelativeMouseMode()) << "the pointer is free for the other window";
    const Lines lostLines = log.Take();
    ASSERT_EQ(lostLines.size(), 2u);
    EXPECT_EQ(lostLines[0], "!!Error: DIInput - failed to aquire keyboard device");

    // Deactivation and activation as the window layer passes them on.
    input.Unacquire();
    Frames(1);
    EXPECT_EQ(log.Take(), Lines({"!!Error: DIInput - Input polled but not ready and/or aquired"}));
    ASSERT_TRUE(window.Focus());
    input.Acquire();
    EXPECT_TRUE(input.IsAcquired());
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    Frames(3);
    EXPECT_EQ(events.Take(), Lines({"up W"})) << "W went up while away";

    // Without the window layer, the poll's own re-acquire brings the devices back.
    ASSERT_TRUE(other.Focus());
    Frames(1);
    ASSERT_TRUE(window.Focus());
    Frames(2);
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    ASSERT_TRUE(XWindow::Xdo("keydown s"));
    EXPECT_EQ(PollFor(1), Lines({"down S"}));
    ASSERT_TRUE(XWindow::Xdo("keyup s"));
    EXPECT_EQ(PollFor(1), Lines({"up S"}));
    const Lines laterLines = log.Take();
    EXPECT_EQ(laterLines, Lines({"!!Error: DIInput - failed to aquire keyboard device"}));
}

TEST_F(RealInput, WhatWasLetGoWhileAwayIsLetGoInTheFirstPollBack)
{
    XWindow other("other", 500, 100);
    ASSERT_TRUE(window.Focus());
    Frames(1);
    const Uint32 pressed = SDL_GetTicks();
    ASSERT_TRUE(XWindow::Xdo("keydown w keydown d keydown Shift_L mousedown 1 mousedown 3"));
    EXPECT_EQ(PollFor(5), Lines({"down W", "down D", "down LSHIFT", "down Mouse Button 1",
                                 "down Mouse Button 2"}));

    // W and the left button are let go in another window; D, shift and the right button stay
    // held. SDL finds only modifiers held when the focus comes back: D tells whether the layer
    // still sees the letter.
    ASSERT_TRUE(other.Focus());
    ASSERT_TRUE(XWindow::Xdo("keyup w mouseup 1"));
    Frames(2);
    input.Unacquire();
    ASSERT_TRUE(window.Focus());
    input.Acquire();
    input.Poll();
    EXPECT_EQ(events.Take(), Lines({"up W", "up Mouse Button 1"}));
    // The server's autorepeat presses D again after its delay (660 ms here), which would hide a
    // loss; only a note, since no test fails on time.
    const Uint32 firstPollBack = SDL_GetTicks() - pressed;
    if (firstPollBack >= 600)
    {
        std::printf("note: first poll back %u ms after the press; autorepeat may hide a loss\n",
                    static_cast<unsigned>(firstPollBack));
    }
    Frames(3);
    EXPECT_EQ(events.Take(), Lines()) << "what is still held raises nothing";

    ASSERT_TRUE(XWindow::Xdo("keyup d"));
    EXPECT_EQ(PollFor(1), Lines({"up D"}));
    ASSERT_TRUE(XWindow::Xdo("keyup Shift_L mouseup 3"));
    EXPECT_EQ(PollFor(2), Lines({"up LSHIFT", "up Mouse Button 2"}));
    log.Take();
}

TEST_F(RealInput, AButtonLetGoWhileTheWindowWasUnmappedIsLetGoAndTheNextClickCounts)
{
    ASSERT_TRUE(XWindow::Xdo("mousedown 1"));
    EXPECT_EQ(PollFor(1), Lines({"down Mouse Button 1"}));

    const std::string xid = std::to_string(window.xid);
    ASSERT_TRUE(XWindow::Xdo("windowunmap --sync " + xid));
    Frames(2);
    ASSERT_TRUE(XWindow::Xdo("mouseup 1"));
    ASSERT_TRUE(XWindow::Xdo("windowmap --sync " + xid));
    input.Unacquire();
    ASSERT_TRUE(window.Focus());
    input.Acquire();
    input.Poll();
    EXPECT_EQ(events.Take(), Lines({"up Mouse Button 1"}));

    ASSERT_TRUE(XWindow::Xdo("mousedown 1"));
    EXPECT_EQ(PollFor(1), Lines({"down Mouse Button 1"}));
    ASSERT_TRUE(XWindow::Xdo("mouseup 1"));
    EXPECT_EQ(PollFor(1), Lines({"up Mouse Button 1"}));
    log.Take();
}

} // namespace
