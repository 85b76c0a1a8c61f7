// The input service against scripted devices: set-up and its failures, acquisition, the order
// and priming of events in a poll, lost input, failed reads, and shutdown.
#include "input/diinput.h"

#include "engine/state.h"
#include "engine/system.h"
#include "eventrecorder.h"
#include "scriptedinput.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Veltrane::DIInput;

namespace
{

// Logged lines and recorded events are both compared as ordered string lists.
typedef std::vector<std::string> Lines;

// Compared character for character against the service's output, so this text must match it
// exactly.
const std::string notReady = "!!Error: DIInput - Input polled but not ready and/or aquired";

// Distinct nonzero handle values, so tests can check which handle reached the scripted layer.
HINSTANCE Instance()
{
    return reinterpret_cast<HINSTANCE>(std::uintptr_t(0x1000));
}

HWND Window()
{
    return reinterpret_cast<HWND>(std::uintptr_t(7));
}

// A service with both handles and its events recorded, not yet initialised.
class InputService : public ::testing::Test
{
protected:
    // The handler and both handles are set, but Initialize is not called, so each test starts
    // uninitialised.
    InputService()
    {
        input.SetEventHandler(&events);
        input.SetHInstance(Instance());
        input.SetHWnd(Window());
    }

    LogCapture log;
    ScriptedInput layer;
    EventRecorder events;
    // Members are built in declaration order and destroyed in reverse. The input service goes
    // first, so any releases its destructor makes still reach a living layer and log. No System is
    // given, so events reach only the recorder.
    DIInput input{nullptr};
};

// Initialised, acquired and primed by one silent poll with nothing held.
class PolledInput : public InputService
{
protected:
    // After this, each test starts initialised, acquired and primed. The Take calls drain setup
    // output so tests see only their own.
    void SetUp() override
    {
        input.Initialize();
        input.Acquire();
        input.Poll();
        ASSERT_TRUE(input.IsInitialized());
        ASSERT_TRUE(input.IsAcquired());
        ASSERT_EQ(events.Take(), Lines());
        ASSERT_EQ(log.Take(), Lines());
        layer.Take();
    }
};

TEST_F(InputService, InitializeMakesBothDevicesForTheWindow)
{
    EXPECT_FALSE(input.IsInitialized());
    input.Initialize();
    EXPECT_TRUE(input.IsInitialized());
    EXPECT_FALSE(input.IsAcquired());
    // Devices are created and configured one at a time, keyboard fully before mouse, in this exact
    // call order.
    EXPECT_EQ(layer.Take(), "create, input CreateDevice keyboard, keyboard SetDataFormat, "
                            "keyboard SetCooperativeLevel, input CreateDevice mouse, "
                            "mouse SetDataFormat, mouse SetCooperativeLevel");
    EXPECT_EQ(layer.instance, Instance());
    // 0x0800 is the DirectInput 8 version number passed to the create call.
    EXPECT_EQ(layer.version, 0x0800u);
    EXPECT_TRUE(layer.rightInterface);
    EXPECT_EQ(layer.outer, nullptr);
    EXPECT_EQ(layer.keyboard.format, &c_dfDIKeyboard);
    EXPECT_EQ(layer.keyboard.window, Window());
    EXPECT_EQ(layer.keyboard.level, DWORD(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    EXPECT_EQ(layer.mouse.format, &c_dfDIMouse2);
    EXPECT_EQ(layer.mouse.window, Window());
    // The keyboard is shared with other applications, but the mouse is exclusive; both are
    // foreground only.
    EXPECT_EQ(layer.mouse.level, DWORD(DISCL_EXCLUSIVE | DISCL_FOREGROUND));
    EXPECT_EQ(log.Take(), Lines());
}

TEST_F(InputService, InitializeWithoutAHandleDoesNothing)
{
    // Pass 0 drops the instance handle and pass 1 drops the window handle; either alone blocks
    // Initialize.
    for (int missing = 0; missing < 2; ++missing)
    {
        DIInput other(nullptr);
        other.SetHInstance(missing == 0 ? nullptr : Instance());
        other.SetHWnd(missing == 1 ? nullptr : Window());
        other.Initialize();
        EXPECT_FALSE(other.IsInitialized());
    }
    // An empty call record shows the handles are checked before any object is created.
    EXPECT_EQ(layer.Take(), "");
    EXPECT_EQ(log.Take(), Lines());
}

// Listed in the order Initialize performs them, so each failure case also fixes which earlier
// objects exist.
enum Step
{
    Create,
    CreateKeyboard,
    KeyboardFormat,
    KeyboardLevel,
    CreateMouse,
    MouseFormat,
    MouseLevel
};

// Makes exactly one step's call return a failure code; every other scripted call still succeeds.
void Fail(ScriptedInput& layer, Step step)
{
    switch (step)
    {
    case Create:
        layer.createResult = E_FAIL;
        break;
    case CreateKeyboard:
        layer.createKeyboardResult = DIERR_DEVICENOTREG;
        break;
    case KeyboardFormat:
        layer.keyboard.formatResult = DIERR_INVALIDPARAM;
        break;
    case KeyboardLevel:
        layer.keyboard.levelResult = DIERR_INVALIDPARAM;
        break;
    case CreateMouse:
        layer.createMouseResult = DIERR_DEVICENOTREG;
        break;
    case MouseFormat:
        layer.mouse.formatResult = DIERR_INVALIDPARAM;
        break;
    case MouseLevel:
        layer.mouse.levelResult = DIERR_INVALIDPARAM;
        break;
    }
}

TEST(InputServiceSetUp, EachFailedStepLogsItsLineAndShutdownReleasesWhatWasMade)
{
    struct Case
    {
        Step step;
        const char* message;
        const char* released; // by the Shutdown that follows
    };
    // clang-format off
    const Case cases[] = {
        // step            message                                                released
        {Create,         "DIInput - failed to create DirectInput object",       ""},
        {CreateKeyboard, "DIInput - failed to create keyboard device",          "input Release"},
        {KeyboardFormat, "DIInput - failed to set keyboard data format",        "keyboard Release, input Release"},
        {KeyboardLevel,  "DIInput - failed to set keyboard cooperative level",  "keyboard Release, input Release"},
        {CreateMouse,    "DIInput - failed to create mouse device",             "keyboard Release, input Release"},
        {MouseFormat,    "DIInput - failed to set mouse data format",           "mouse Release, keyboard Release, input Release"},
        {MouseLevel,     "DIInput - failed to set mouse cooperative level",     "mouse Release, keyboard Release, input Release"},
    };
    // clang-format on
    for (const Case& row : cases)
    {
        // Fresh log, layer and service per row, so no row inherits objects or failure codes from
        // another.
        LogCapture log;
        ScriptedInput layer;
        DIInput input(nullptr);
        input.SetHInstance(Instance());
        input.SetHWnd(Window());
        Fail(layer, row.step);
        input.Initialize();
        EXPECT_FALSE(input.IsInitialized()) << row.message;
        EXPECT_EQ(log.Take(), Lines({std::string("!!Error: ") + row.message}));
        layer.Take();

        // While not initialised, Acquire touches no device and Poll only logs the not-ready line.
        input.Acquire();
        input.Poll();
        EXPECT_FALSE(input.IsAcquired()) << row.message;
        EXPECT_EQ(log.Take(), Lines({notReady})) << row.message;
        EXPECT_EQ(layer.Take(), "") << "acquire and poll while not ready, " << row.message;

        // The second Shutdown must release nothing more. The expected release list is the first
        // call's alone, in reverse order of creation: mouse, keyboard, input.
        input.Shutdown();
        input.Shutdown();
        EXPECT_EQ(layer.Take(), row.released) << row.message;
        EXPECT_EQ(log.Take(), Lines()) << row.message;
    }
}

// Re-initialising first unacquires and releases everything held, then rebuilds from scratch. The
// service therefore ends initialised but not acquired.
TEST_F(InputService, ASecondInitializeLetsTheHeldObjectsGoFirst)
{
    input.Initialize();
    input.Acquire();
    layer.Take();
    input.Initialize();
    EXPECT_TRUE(input.IsInitialized());
    EXPECT_FALSE(input.IsAcquired());
    EXPECT_EQ(layer.Take(), "mouse Unacquire, keyboard Unacquire, mouse Release, keyboard Release, "
                            "input Release, create, input CreateDevice keyboard, "
                            "keyboard SetDataFormat, keyboard SetCooperativeLevel, "
                            "input CreateDevice mouse, mouse SetDataFormat, "
                            "mouse SetCooperativeLevel");
}

TEST(InputServicePoll, LogsItsLineInEveryStateThatIsNotReady)
{
    struct Case
    {
        const char* state;
        // A plain function pointer; the captureless lambdas below convert to it.
        void (*reach)(DIInput& input, ScriptedInput& layer);
    };
    const Case cases[] = {
        {"before Initialize", [](DIInput&, ScriptedInput&) {}},
        {"initialised, not acquired", [](DIInput& input, ScriptedInput&) { input.Initialize(); }},
        {"keyboard not acquired",
         [](DIInput& input, ScriptedInput& layer)
         {
             input.Initialize();
             layer.keyboard.acquireResult = DIERR_OTHERAPPHASPRIO;
             input.Acquire();
         }},
        {"mouse not acquired",
         [](DIInput& input, ScriptedInput& layer)
         {
             input.Initialize();
             layer.mouse.acquireResult = DIERR_OTHERAPPHASPRIO;
             input.Acquire();
         }},
        {"unacquired",
         [](DIInput& input, ScriptedInput&)
         {
             input.Initialize();
             input.Acquire();
             input.Unacquire();
         }},
        {"after Shutdown",
         [](DIInput& input, ScriptedInput&)
         {
             input.Initialize();
             input.Acquire();
             input.Shutdown();
         }},
    };
    // Each row builds its own service, so the states cannot leak into one another.
    for (const Case& row : cases)
    {
        LogCapture rowLog("row-log.txt");
        ScriptedInput rowLayer;
        EventRecorder rowEvents;
        DIInput rowInput(nullptr);
        rowInput.SetEventHandler(&rowEvents);
        rowInput.SetHInstance(Instance());
        rowInput.SetHWnd(Window());
        row.reach(rowInput, rowLayer);
        // Discards what reaching the state logged, such as acquire failures, so only the two
        // polls' lines are compared.
        rowLog.Take();
        rowLayer.Take();
        // W is held so that a poll which wrongly read the devices would show up as a down event.
        rowLayer.keyboard.HoldKeys({DIK_W});
        rowInput.Poll();
        rowInput.Poll();
        EXPECT_EQ(rowLog.Take(), Lines({notReady, notReady})) << row.state;
        EXPECT_EQ(rowLayer.Take(), "") << row.state;
        EXPECT_EQ(rowEvents.Take(), Lines()) << row.state;
    }
}

// Acquire goes keyboard first and stops at its failure. Acquired becomes true only when both
// devices succeed in one call.
TEST_F(InputService, AcquireFailuresLogTheirDeviceAndChangeNothing)
{
    input.Initialize();
    layer.Take();
    layer.keyboard.acquireResult = DIERR_OTHERAPPHASPRIO;
    input.Acquire();
    EXPECT_EQ(layer.Take(), "keyboard Acquire") << "the mouse is not tried";
    EXPECT_EQ(log.Take(), Lines({"!!Error: DIInput - failed to aquire keyboard device"}));
    EXPECT_FALSE(input.IsAcquired());

    layer.keyboard.acquireResult = DI_OK;
    layer.mouse.acquireResult = DIERR_OTHERAPPHASPRIO;
    input.Acquire();
    EXPECT_EQ(layer.Take(), "keyboard Acquire, mouse Acquire");
    EXPECT_EQ(log.Take(), Lines({"!!Error: DIInput - failed to aquire mouse device"}));
    EXPECT_FALSE(input.IsAcquired());

    // DI_NOEFFECT is a success code, not DI_OK; the service tests for success in general rather
    // than equality with DI_OK.
    layer.mouse.acquireResult = DI_NOEFFECT;
    input.Acquire();
    EXPECT_TRUE(input.IsAcquired()) << "any success counts";
    EXPECT_EQ(log.Take(), Lines());

    // A failure while acquired leaves it acquired.
    layer.mouse.acquireResult = E_FAIL;
    input.Acquire();
    EXPECT_TRUE(input.IsAcquired());
    EXPECT_EQ(log.Take(), Lines({"!!Error: DIInput - failed to aquire mouse device"}));
}

// Each Acquire resets the recorded state, so the next poll stores what is held without raising
// events. Later polls compare against that stored state.
TEST_F(PolledInput, FirstPollAfterAcquireOnlyRecords)
{
    // Held at acquire: no down, but the release is reported.
    input.Acquire();
    layer.keyboard.HoldKeys({DIK_W});
    // MoveMouse takes x, y and wheel motion, then the held button indices. Button index 0 is
    // reported as "Mouse Button 1".
    layer.mouse.MoveMouse(5, 6, 120, {0});
    input.Poll();
    EXPECT_EQ(events.Take(), Lines());
    input.Poll();
    EXPECT_EQ(events.Take(), Lines()) << "nothing changed since the recording poll";
    layer.keyboard.HoldKeys({});
    layer.mouse.MoveMouse(0, 0, 0, {});
    input.Poll();
    // Keys are reported before buttons even for releases.
    EXPECT_EQ(events.Take(), Lines({"up W", "up Mouse Button 1"}));

    // Acquiring while acquired starts over as well.
    input.Acquire();
    layer.keyboard.HoldKeys({DIK_S});
    input.Poll();
    EXPECT_EQ(events.Take(), Lines());
    EXPECT_EQ(log.Take(), Lines());
}

// Each way drops or resets acquisition in a different manner. For every one, the first poll
// afterwards reports ups only for inputs held before the loss and released since. New presses and
// still-held inputs raise nothing until later changes.
TEST_F(PolledInput, FirstPollAfterARegainLetsGoOfWhatWasReleasedMeanwhile)
{
    struct Way
    {
        const char* what;
        std::function<void()> regain;
        Lines logged;
    };
    const Way ways[] = {
        {"deactivated, then activated",
         [&]
         {
             input.Unacquire();
             input.Poll();
             input.Acquire();
         },
         {notReady}},
        {"input lost",
         [&]
         {
             // A single lost read; the service re-acquires during the same poll without logging,
             // as the lost-input test shows.
             layer.keyboard.readResults = {DIERR_INPUTLOST};
             input.Poll();
         },
         {}},
        {"acquired again while held", [&] { input.Acquire(); }, {}},
        {"activated, then a failed read",
         [&]
         {
             // The failed mouse read withholds the whole poll's events and logs once; the next
             // good poll is the one checked below.
             input.Unacquire();
             input.Acquire();
             layer.mouse.readResults = {E_FAIL};
             input.Poll();
         },
         {"!!Error: DIInput - failed to get mouse device state"}},
    };
    struct Case
    {
        const char* what;
        std::vector<int> keysBefore, buttonsBefore; // at the last poll before the loss
        std::vector<int> keysAfter, buttonsAfter;   // at the first poll after it
        Lines expected;                             // from that first poll
    };
    // clang-format off
    const Case cases[] = {
        // what                   keys before     buttons   keys after  buttons   first poll after
        {"W let go",              {DIK_W},        {},       {},         {},       {"up W"}},
        {"W still held",          {DIK_W},        {},       {DIK_W},    {},       {}},
        {"W pressed",             {},             {},       {DIK_W},    {},       {}},
        {"button let go",         {},             {0},      {},         {},       {"up Mouse Button 1"}},
        {"button still held",     {},             {0},      {},         {0},      {}},
        {"button pressed",        {},             {},       {},         {1},      {}},
        {"several, in order",     {DIK_S, DIK_W}, {2, 0},   {DIK_UP},   {2},      {"up W", "up S", "up Mouse Button 1"}},
    };
    // clang-format on
    for (const Way& way : ways)
    {
        // Every case runs under every way, against the same service, so each iteration must leave
        // nothing held.
        for (const Case& row : cases)
        {
            layer.keyboard.HoldKeys(row.keysBefore);
            layer.mouse.MoveMouse(0, 0, 0, row.buttonsBefore);
            input.Poll();
            events.Take();
            log.Take();
            way.regain();
            EXPECT_EQ(events.Take(), Lines()) << way.what << ", " << row.what;
            layer.keyboard.HoldKeys(row.keysAfter);
            layer.mouse.MoveMouse(7, -3, 120, row.buttonsAfter); // motion raises nothing yet
            input.Poll();
            EXPECT_EQ(events.Take(), row.expected) << way.what << ", " << row.what;
            input.Poll();
            EXPECT_EQ(events.Take(), Lines()) << "recorded: " << way.what << ", " << row.what;
            EXPECT_EQ(log.Take(), way.logged) << way.what << ", " << row.what;

            // Releasing everything and polling once more returns the service to an empty recorded
            // state before the next row.
            layer.keyboard.HoldKeys({});
            layer.mouse.MoveMouse(0, 0, 0);
            input.Poll();
            events.Take();
        }
    }
}

// Shutdown and Initialize give new devices, and Acquire primes them. W and button 1, held on the
// old devices, never get an up.
TEST_F(PolledInput, NewDevicesLetGoOfNothingThatTheOldOnesHeld)
{
    layer.keyboard.HoldKeys({DIK_W});
    layer.mouse.MoveMouse(0, 0, 0, {0});
    input.Poll();
    EXPECT_EQ(events.Take(), Lines({"down W", "down Mouse Button 1"}));
    input.Shutdown();
    input.Initialize();
    input.Acquire();
    layer.keyboard.HoldKeys({});
    layer.mouse.MoveMouse(0, 0, 0);
    input.Poll();
    EXPECT_EQ(events.Take(), Lines());
    EXPECT_EQ(log.Take(), Lines());
}

// Keys are reported in ascending scan code: W (0x11), S (0x1F), UP (0xC8). Then one move carries
// x, y and wheel together. Then buttons follow in ascending index, whether up or down.
TEST_F(PolledInput, EventsComeKeysFirstThenOneMoveThenButtons)
{
    layer.keyboard.HoldKeys({DIK_S, DIK_W, DIK_UP});
    layer.mouse.MoveMouse(3, -4, 0, {7, 0});
    input.Poll();
    EXPECT_EQ(events.Take(), Lines({"down W", "down S", "down UP", "move 3 -4 0",
                                    "down Mouse Button 1", "down Mouse Button 8"}));

    layer.keyboard.HoldKeys({DIK_W});
    layer.mouse.MoveMouse(0, 0, -120, {0, 2});
    input.Poll();
    EXPECT_EQ(events.Take(), Lines({"up S", "up UP", "move 0 0 -120", "down Mouse Button 3",
                                    "up Mouse Button 8"}));

    layer.mouse.MoveMouse(0, 0, 0, {});
    input.Poll();
    // The move event is raised only when some axis moved; button changes alone do not produce one.
    EXPECT_EQ(events.Take(), Lines({"up Mouse Button 1", "up Mouse Button 3"}))
        << "buttons without movement raise no move";
    input.Poll();
    EXPECT_EQ(events.Take(), Lines());
}

// A key goes down when its byte decreases as a signed char and up when it increases. A button goes
// down when its byte increases unsigned. For example, 0x80 to 0xFF is -128 to -1 for the key, an
// increase, so "up Q". For the button it is 128 to 255, also an increase, so "down".
TEST_F(PolledInput, KeysCompareSignedAndButtonsUnsigned)
{
    struct Case
    {
        BYTE before;
        BYTE after;
        const char* key;    // event for code 0x10, "Q"
        const char* button; // event for button 0
    };
    // clang-format off
    const Case cases[] = {
        // before after  key       button
        {0x00,   0x80,  "down Q", "down Mouse Button 1"},
        {0x80,   0x00,  "up Q",   "up Mouse Button 1"},
        {0x00,   0x7F,  "up Q",   "down Mouse Button 1"},
        {0x7F,   0x80,  "down Q", "down Mouse Button 1"},
        {0x80,   0xFF,  "up Q",   "down Mouse Button 1"},
        {0xFF,   0x01,  "up Q",   "up Mouse Button 1"},
        {0x40,   0x40,  "",       ""},
    };
    // clang-format on
    for (const Case& row : cases)
    {
        layer.keyboard.state[DIK_Q] = row.before;
        // Offset 12 of DIMOUSESTATE2 is rgbButtons[0], right after the three LONG axes. That
        // struct is 20 bytes, the size seen in the read calls.
        layer.mouse.state[12] = row.before;
        input.Poll();
        events.Take();
        layer.keyboard.state[DIK_Q] = row.after;
        layer.mouse.state[12] = row.after;
        input.Poll();
        Lines expected;
        for (const char* event : {row.key, row.button})
        {
            if (*event)
            {
                expected.push_back(event);
            }
        }
        EXPECT_EQ(events.Take(), expected) << int(row.before) << " to " << int(row.after);
    }
}

// Keyboard is read before mouse, and a lost keyboard read skips the mouse read. Either loss
// re-acquires both devices in that poll and raises no events. The poll that follows only records.
TEST_F(PolledInput, LostInputAcquiresAgainAndTheNextPollOnlyRecords)
{
    for (ScriptedDevice* lost : {&layer.keyboard, &layer.mouse})
    {
        lost->readResults = {DIERR_INPUTLOST};
        layer.keyboard.HoldKeys({DIK_W});
        input.Poll();
        EXPECT_EQ(events.Take(), Lines());
        const std::string reads = lost == &layer.mouse
                                      ? "keyboard GetDeviceState 256, mouse GetDeviceState 20"
                                      : "keyboard GetDeviceState 256";
        EXPECT_EQ(layer.Take(), reads + ", keyboard Acquire, mouse Acquire");
        input.Poll();
        EXPECT_EQ(events.Take(), Lines()) << "the poll after re-acquiring records W as held";
        layer.keyboard.HoldKeys({});
        input.Poll();
        EXPECT_EQ(events.Take(), Lines({"up W"}));
        layer.Take();
    }
    EXPECT_EQ(log.Take(), Lines()) << "lost input is not logged";

    // A failed re-acquire is logged, and the next poll tries again.
    layer.keyboard.readResults = {DIERR_INPUTLOST, DIERR_INPUTLOST};
    layer.keyboard.acquireResult = DIERR_OTHERAPPHASPRIO;
    input.Poll();
    input.Poll();
    EXPECT_EQ(log.Take(), Lines({"!!Error: DIInput - failed to aquire keyboard device",
                                 "!!Error: DIInput - failed to aquire keyboard device"}));
    EXPECT_TRUE(input.IsAcquired());
}

// A read failure on either device logs and raises nothing. A keyboard failure skips the mouse
// read.
TEST_F(PolledInput, AFailedReadWithholdsEveryEventUntilTheNextGoodPoll)
{
    layer.keyboard.HoldKeys({DIK_W});
    layer.mouse.MoveMouse(1, 2, 0, {1});
    layer.mouse.readResults = {DIERR_NOTACQUIRED};
    input.Poll();
    EXPECT_EQ(events.Take(), Lines());
    EXPECT_EQ(log.Take(), Lines({"!!Error: DIInput - failed to get mouse device state"}));
    EXPECT_EQ(layer.Take(), "keyboard GetDeviceState 256, mouse GetDeviceState 20");

    layer.keyboard.readResults = {E_FAIL};
    input.Poll();
    EXPECT_EQ(events.Take(), Lines());
    EXPECT_EQ(log.Take(), Lines({"!!Error: DIInput - failed to get keyboard device state"}));
    EXPECT_EQ(layer.Take(), "keyboard GetDeviceState 256") << "the mouse is not read";

    input.Poll();
    // The next good poll compares against the last recorded state, so everything withheld appears
    // at once. Button index 1 is "Mouse Button 2".
    EXPECT_EQ(events.Take(), Lines({"down W", "move 1 2 0", "down Mouse Button 2"}));
}

// Shutdown unacquires mouse then keyboard, then releases mouse, keyboard and the input object.
// Afterwards, Shutdown, Acquire and Unacquire make no calls.
TEST_F(PolledInput, ShutdownReleasesEachObjectOnce)
{
    input.Shutdown();
    EXPECT_FALSE(input.IsInitialized());
    EXPECT_FALSE(input.IsAcquired());
    EXPECT_EQ(layer.Take(), "mouse Unacquire, keyboard Unacquire, mouse Release, "
                            "keyboard Release, input Release");
    input.Shutdown();
    input.Acquire();
    input.Unacquire();
    EXPECT_EQ(layer.Take(), "");
    EXPECT_EQ(log.Take(), Lines());
}

TEST(InputServiceLife, DestructorReleasesWhatIsStillHeld)
{
    LogCapture log;
    ScriptedInput layer;
    {
        DIInput input(nullptr);
        input.SetHInstance(Instance());
        input.SetHWnd(Window());
        input.Initialize();
        input.Acquire();
        layer.Take();
    }
    EXPECT_EQ(layer.Take(), "mouse Unacquire, keyboard Unacquire, mouse Release, "
                            "keyboard Release, input Release");
    // Counting releases per object, three in total, shows each object went exactly once.
    EXPECT_EQ(layer.releases + layer.keyboard.releases + layer.mouse.releases, 3);
}

// No handler is set and no System is given, so a poll that sees W and a button down still runs. It
// logs nothing.
TEST(InputServiceLife, WithoutAReceiverPollsRaiseNothing)
{
    LogCapture log;
    ScriptedInput layer;
    DIInput input(nullptr);
    input.SetHInstance(Instance());
    input.SetHWnd(Window());
    input.Initialize();
    input.Acquire();
    input.Poll();
    layer.keyboard.HoldKeys({DIK_W});
    layer.mouse.MoveMouse(1, 1, 0, {0});
    input.Poll();
    EXPECT_EQ(log.Take(), Lines());
}

// A state that writes down what the System forwards to it.
class RecordingState : public Veltrane::State
{
public:
    // Only key-down and mouse-move are overridden, so only those two kinds are expected in the
    // recorder.
    RecordingState(Veltrane::System* system, EventRecorder* recorder)
        : State(system, "RecordingState"), recorder(recorder)
    {
    }
    void OnKeyDown(const std::string& keyName) override { recorder->OnKeyDown(keyName); }
    void OnMouseMove(const float* motion) override { recorder->OnMouseMove(motion); }

private:
    EventRecorder* recorder;
};

TEST(InputServiceLife, EventsReachTheSystemsCurrentState)
{
    LogCapture log;
    ScriptedInput layer;
    EventRecorder recorder;
    Veltrane::System system;
    system.RegisterState(new RecordingState(&system, &recorder));
    // Given a System and no handler, the service delivers events to the System's current state,
    // here the registered RecordingState.
    DIInput input(&system);
    input.SetHInstance(Instance());
    input.SetHWnd(Window());
    input.Initialize();
    input.Acquire();
    input.Poll();
    layer.keyboard.HoldKeys({DIK_SPACE});
    layer.mouse.MoveMouse(-2, 0, 0);
    input.Poll();
    EXPECT_EQ(recorder.Take(), Lines({"down SPACE", "move -2 0 0"}));
}

} // namespace
