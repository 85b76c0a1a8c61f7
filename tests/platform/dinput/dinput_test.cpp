// The input layer on a real SDL window under X: argument checks, acquisition and focus, and real
// keys, motion, wheel and buttons sent with xdotool.
#include "platform/dinput/dinput.h"

#include <gtest/gtest.h>

// Last: it brings in Xlib's macros.
#include "xwindow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Prints the code as eight zero-padded hex digits so a failed comparison shows readable codes. The
// cast lets a failure code, which is negative as a signed HRESULT, print without sign extension.
std::string Hex(HRESULT value)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::setw(8) << std::setfill('0')
        << static_cast<std::uint32_t>(value);
    return out.str();
}

// A key as xdotool names it and the code the keyboard reports for it.
struct KeyCase
{
    // The key's name as xdotool takes it in keydown and keyup.
    const char* key;
    // The DIK_ index whose byte should read 0x80 while the key is held.
    int code;
};

// Returns the address of a function-local static. It is non-null and the same on every call, which
// is all the creation checks need from an instance.
HINSTANCE AnyInstance()
{
    static int instance;
    return reinterpret_cast<HINSTANCE>(&instance);
}

// A focused window with the input object and both devices set up as the input service sets them.
class InputLayer : public ::testing::Test
{
protected:
    // Builds the state each test starts from: the input object, then both devices with their
    // formats and cooperative levels (keyboard shared, mouse exclusive, both foreground), and last
    // the window's focus, which acquisition needs. A failed ASSERT ends SetUp early; TearDown
    // still runs and releases only what was made.
    void SetUp() override
    {
        ASSERT_TRUE(window.Valid()) << SDL_GetError();
        void* created = nullptr;
        ASSERT_EQ(DirectInput8Create(AnyInstance(), 0x0800, IID_IDirectInput8W, &created, nullptr),
                  DI_OK);
        input = static_cast<IDirectInput8*>(created);
        ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
        ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
        ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse2), DI_OK);
        ASSERT_EQ(
            keyboard->SetCooperativeLevel(window.Handle(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
            DI_OK);
        ASSERT_EQ(mouse->SetCooperativeLevel(window.Handle(), DISCL_EXCLUSIVE | DISCL_FOREGROUND),
                  DI_OK);
        ASSERT_TRUE(window.Focus());
    }
    // The devices are released before the input object that made them. The warp hint is reset
    // because InputLayerMotion sets it, and a value left behind would change relative mode in
    // later tests.
    void TearDown() override
    {
        if (mouse)
        {
            mouse->Release();
        }
        if (keyboard)
        {
            keyboard->Release();
        }
        if (input)
        {
            input->Release();
        }
        SDL_ResetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP);
    }

    std::vector<BYTE> Keys()
    {
        // Filled with 0xEE so any byte GetDeviceState left unwritten reads as neither 0 nor 0x80,
        // which HeldKeys reports as a failure.
        std::vector<BYTE> keys(256, 0xEE);
        EXPECT_EQ(keyboard->GetDeviceState(256, keys.data()), DI_OK);
        return keys;
    }
    DIMOUSESTATE2 Mouse()
    {
        DIMOUSESTATE2 state;
        // Filled with 0xEE for the same reason: a field the read skipped shows up as a wrong
        // value.
        std::memset(&state, 0xEE, sizeof(state));
        EXPECT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
        return state;
    }
    // Reads the mouse until the counts add up to the expected ones (or ten seconds pass), then
    // once more when every event sent before has been pumped, so that any surplus shows.
    void ExpectMotion(LONG x, LONG y, LONG z)
    {
        // Each read reports the motion since the previous read, so the reads are summed. If
        // PumpUntil gives up, the final checks report the shortfall. If more arrives later, the
        // last read adds it and the checks show the surplus: a motion counted twice would read
        // 100, 40 instead of 50, 20.
        LONG sumX = 0, sumY = 0, sumZ = 0;
        auto add = [&]
        {
            DIMOUSESTATE2 state = Mouse();
            sumX += state.lX;
            sumY += state.lY;
            sumZ += state.lZ;
        };
        XWindow::PumpUntil(
            [&]
            {
                add();
                return sumX == x && sumY == y && sumZ == z;
            });
        EXPECT_TRUE(PumpUntilEarlierEventsArrived());
        add();
        EXPECT_EQ(sumX, x);
        EXPECT_EQ(sumY, y);
        EXPECT_EQ(sumZ, z);
    }
    // Pumps until every event X made before the call has reached SDL's watchers: a message the
    // window sends itself now comes after all of them. False after ten seconds.
    bool PumpUntilEarlierEventsArrived()
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        // It only works on X11, where the marker can be sent. On any other window system it
        // returns false, and the callers' checks fail.
        if (!SDL_GetWindowWMInfo(window.window, &info) || info.subsystem != SDL_SYSWM_X11)
        {
            return false;
        }
        Display* display = info.info.x11.display;
        // Each call uses a new number, so a marker from an earlier call that arrives late is not
        // taken for this one.
        static long marks = 0;
        struct Mark
        {
            Atom type;
            long number;
            bool seen;
        } mark{XInternAtom(display, "DORVASK_TEST_MARK", 0), ++marks, false};
        // A lambda without captures, so it converts to SDL_EventFilter; the mark reaches it
        // through the data pointer. SDL ignores the value a watch returns.
        const SDL_EventFilter watch = [](void* data, SDL_Event* event)
        {
            Mark* wanted = static_cast<Mark*>(data);
            if (event->type == SDL_SYSWMEVENT && event->syswm.msg->subsystem == SDL_SYSWM_X11)
            {
                const XClientMessageEvent& message = event->syswm.msg->msg.x11.event.xclient;
                wanted->seen = wanted->seen || (message.type == ClientMessage &&
                                                message.message_type == wanted->type &&
                                                message.data.l[0] == wanted->number);
            }
            return 0;
        };
        // SDL drops window-system events unless they are enabled, and the marker only comes
        // through as one. The earlier setting is restored at the end.
        const Uint8 wasEnabled = SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_AddEventWatch(watch, &mark);
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = info.info.x11.window;
        event.xclient.message_type = mark.type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = mark.number;
        // XFlush sends the marker now rather than leaving it in Xlib's output buffer, where the
        // pump would wait for it in vain.
        XSendEvent(display, info.info.x11.window, 0, NoEventMask, &event);
        XFlush(display);
        const bool arrived = XWindow::PumpUntil([&] { return mark.seen; });
        // The watch is removed before returning because mark lives on this stack frame.
        SDL_DelEventWatch(watch, &mark);
        SDL_EventState(SDL_SYSWMEVENT, wasEnabled);
        return arrived;
    }
    // Whether SDL has seen the window unmapped and the focus gone with it.
    bool SdlSawWindowGo() const
    {
        // Both conditions are checked because the tests next act on the unmapped window and need
        // SDL to have processed both the unmap and the focus loss it brings.
        return (SDL_GetWindowFlags(window.window) & SDL_WINDOW_HIDDEN) != 0 && !window.HasFocus();
    }
    // Whether SDL has seen the window mapped again.
    bool SdlSawWindowBack() const
    {
        // Only SDL_WINDOW_SHOWN is checked; the callers take the focus separately.
        return (SDL_GetWindowFlags(window.window) & SDL_WINDOW_SHOWN) != 0;
    }
    // Runs frames (a pump, then a read) in which the button's byte must read expected, and in
    // which no read may make an X request, round trip or other: steady play asks X nothing.
    void ExpectSteadyReads(int index, BYTE expected)
    {
        unsigned long requests = 0;
        for (int frame = 0; frame < 20; ++frame)
        {
            // The pump stays outside the counted span, so only requests made by the read itself
            // count: NextXRequest is taken before and after, and the difference is summed over 20
            // frames.
            XWindow::PumpOnce();
            const unsigned long before = window.NextXRequest();
            const BYTE read = Mouse().rgbButtons[index];
            requests += window.NextXRequest() - before;
            EXPECT_EQ(read, expected) << "button " << index << ", frame " << frame;
        }
        EXPECT_EQ(requests, 0u) << "X requests made by 20 reads of button " << index;
    }
    // The held keys' codes as the keyboard reports them.
    std::vector<int> HeldKeys()
    {
        // Codes come out in ascending order because the scan runs from 0 to 255, and the tests
        // compare against lists in that order. Any byte other than 0 or 0x80 is a failure.
        std::vector<int> held;
        std::vector<BYTE> keys = Keys();
        for (int code = 0; code < 256; ++code)
        {
            if (keys[code] == 0x80)
            {
                held.push_back(code);
            }
            else if (keys[code] != 0)
            {
                ADD_FAILURE() << "key byte " << code << " is " << int(keys[code]);
            }
        }
        return held;
    }

    // A member, so the window exists before SetUp and is destroyed only after TearDown has
    // released the devices.
    XWindow window{"input layer"};
    IDirectInput8* input = nullptr;
    IDirectInputDevice8* keyboard = nullptr;
    IDirectInputDevice8* mouse = nullptr;
};

TEST(InputLayerCreation, ArgumentsAreChecked)
{
    XWindow window("creation");
    // Its address is used in two ways. As the out-pointer's starting value, it shows that a
    // failing call writes null over it. As an outer object, it must be refused by creation.
    int outer = 0;
    struct Case
    {
        const char* what;
        HINSTANCE instance;
        DWORD version;
        const IID* iid;
        void* outer;
        HRESULT expected;
    };
    // clang-format off
    const Case cases[] = {
        // what              instance        version  iid                   outer     expected
        {"valid",            AnyInstance(),  0x0800,  &IID_IDirectInput8W,  nullptr,  DI_OK},
        {"no instance",      nullptr,        0x0800,  &IID_IDirectInput8W,  nullptr,  DIERR_INVALIDPARAM},
        {"older version",    AnyInstance(),  0x0700,  &IID_IDirectInput8W,  nullptr,  DIERR_INVALIDPARAM},
        {"newer version",    AnyInstance(),  0x0900,  &IID_IDirectInput8W,  nullptr,  DIERR_INVALIDPARAM},
        {"other interface",  AnyInstance(),  0x0800,  &GUID_SysMouse,       nullptr,  DIERR_INVALIDPARAM},
        {"aggregated",       AnyInstance(),  0x0800,  &IID_IDirectInput8W,  &outer,   DIERR_INVALIDPARAM},
    };
    // clang-format on
    for (const Case& row : cases)
    {
        void* created = &outer;
        const HRESULT result =
            DirectInput8Create(row.instance, row.version, *row.iid, &created, row.outer);
        EXPECT_EQ(Hex(result), Hex(row.expected)) << row.what;
        // A success must hand back an object, and a failure must leave null.
        EXPECT_EQ(created != nullptr, SUCCEEDED(row.expected)) << row.what;
        if (created)
        {
            static_cast<IDirectInput8*>(created)->Release();
        }
    }
    // A null out-pointer is refused.
    EXPECT_EQ(Hex(DirectInput8Create(AnyInstance(), 0x0800, IID_IDirectInput8W, nullptr, nullptr)),
              Hex(DIERR_INVALIDPARAM));
}

TEST_F(InputLayer, DeviceCreationChecksItsArguments)
{
    int outer = 0;
    // Starts non-null so each failing call is seen writing null. A GUID that is an interface ID
    // and names no device gives DIERR_DEVICENOTREG; an outer object or a null out-pointer gives
    // DIERR_INVALIDPARAM.
    IDirectInputDevice8* device = keyboard;
    EXPECT_EQ(Hex(input->CreateDevice(IID_IDirectInput8W, &device, nullptr)),
              Hex(DIERR_DEVICENOTREG));
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(Hex(input->CreateDevice(GUID_SysMouse, &device, &outer)), Hex(DIERR_INVALIDPARAM));
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(Hex(input->CreateDevice(GUID_SysMouse, nullptr, nullptr)), Hex(DIERR_INVALIDPARAM));
}

TEST_F(InputLayer, FormatsAndCooperativeLevels)
{
    // A handle that names no window; SetCooperativeLevel must refuse it, as it refuses null.
    const HWND noWindow = reinterpret_cast<HWND>(std::uintptr_t(0x7fff0000));
    struct Case
    {
        const char* what;
        bool onKeyboard;
        HWND window;
        DWORD flags;
        HRESULT expected;
    };
    const HWND own = window.Handle();
    // clang-format off
    const Case cases[] = {
        // what                         keyboard window    flags                                                      expected
        {"shared foreground keyboard",  true,   own,       DISCL_NONEXCLUSIVE | DISCL_FOREGROUND,                     DI_OK},
        {"exclusive keyboard",          true,   own,       DISCL_EXCLUSIVE | DISCL_FOREGROUND,                        DIERR_UNSUPPORTED},
        {"background keyboard",         true,   own,       DISCL_NONEXCLUSIVE | DISCL_BACKGROUND,                     DIERR_UNSUPPORTED},
        {"exclusive foreground mouse",  false,  own,       DISCL_EXCLUSIVE | DISCL_FOREGROUND,                        DI_OK},
        {"shared foreground mouse",     false,  own,       DISCL_NONEXCLUSIVE | DISCL_FOREGROUND,                     DI_OK},
        {"background mouse",            false,  own,       DISCL_EXCLUSIVE | DISCL_BACKGROUND,                        DIERR_UNSUPPORTED},
        {"no flags",                    false,  own,       0,                                                         DIERR_INVALIDPARAM},
        {"both modes",                  false,  own,       DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND,   DIERR_INVALIDPARAM},
        {"both places",                 true,   own,       DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND,  DIERR_INVALIDPARAM},
        {"unknown flag",                true,   own,       DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | 0x100,             DIERR_INVALIDPARAM},
        {"null window",                 true,   nullptr,   DISCL_NONEXCLUSIVE | DISCL_FOREGROUND,                     DIERR_INVALIDPARAM},
        {"no such window",              false,  noWindow,  DISCL_EXCLUSIVE | DISCL_FOREGROUND,                        DIERR_INVALIDPARAM},
    };
    // clang-format on
    for (const Case& row : cases)
    {
        // Rows run in order on the fixture's two devices, which are not acquired, so each call may
        // set a level. Only foreground levels are accepted, and the keyboard only when shared.
        IDirectInputDevice8* device = row.onKeyboard ? keyboard : mouse;
        EXPECT_EQ(Hex(device->SetCooperativeLevel(row.window, row.flags)), Hex(row.expected))
            << row.what;
    }

    // A device takes only its own format: the keyboard format on the mouse and the mouse format on
    // the keyboard are both refused.
    EXPECT_EQ(Hex(keyboard->SetDataFormat(&c_dfDIMouse2)), Hex(DIERR_INVALIDPARAM));
    EXPECT_EQ(Hex(mouse->SetDataFormat(&c_dfDIKeyboard)), Hex(DIERR_INVALIDPARAM));
    EXPECT_EQ(Hex(mouse->SetDataFormat(nullptr)), Hex(DIERR_INVALIDPARAM));
}

TEST_F(InputLayer, AcquisitionNeedsFormatWindowAndFocus)
{
    IDirectInputDevice8* bare = nullptr;
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &bare, nullptr), DI_OK);
    // A fresh keyboard with nothing set cannot be acquired. With a format but still no window, it
    // cannot be acquired either.
    EXPECT_EQ(Hex(bare->Acquire()), Hex(DIERR_INVALIDPARAM)) << "no format, no window";
    ASSERT_EQ(bare->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(Hex(bare->Acquire()), Hex(DIERR_INVALIDPARAM)) << "no window";
    bare->Release();

    BYTE keys[256];
    // The fixture's keyboard has a format and a window but is not yet acquired: reads fail, and
    // Unacquire has nothing to undo.
    EXPECT_EQ(Hex(keyboard->GetDeviceState(256, keys)), Hex(DIERR_NOTACQUIRED));
    EXPECT_EQ(Hex(keyboard->Unacquire()), Hex(DI_NOEFFECT));
    EXPECT_EQ(Hex(keyboard->Acquire()), Hex(DI_OK));
    // A second Acquire succeeds with DI_NOEFFECT rather than an error.
    EXPECT_EQ(Hex(keyboard->Acquire()), Hex(DI_NOEFFECT));
    // The keyboard state is exactly 256 bytes, so 255 is refused, as is a null buffer.
    EXPECT_EQ(Hex(keyboard->GetDeviceState(255, keys)), Hex(DIERR_INVALIDPARAM));
    EXPECT_EQ(Hex(keyboard->GetDeviceState(256, nullptr)), Hex(DIERR_INVALIDPARAM));
    // Neither the format nor the cooperative level may change while the device is acquired.
    EXPECT_EQ(Hex(keyboard->SetDataFormat(&c_dfDIKeyboard)), Hex(DIERR_ACQUIRED));
    EXPECT_EQ(
        Hex(keyboard->SetCooperativeLevel(window.Handle(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)),
        Hex(DIERR_ACQUIRED));
    EXPECT_EQ(Hex(keyboard->Unacquire()), Hex(DI_OK));
    EXPECT_EQ(Hex(keyboard->GetDeviceState(256, keys)), Hex(DIERR_NOTACQUIRED));

    DIMOUSESTATE2 state;
    EXPECT_EQ(Hex(mouse->Acquire()), Hex(DI_OK));
    EXPECT_TRUE(SDL_GetRelativeMouseMode()) << "the exclusive mouse hides and holds the pointer";
    // 16 is not the size of DIMOUSESTATE2, so the read is refused.
    EXPECT_EQ(Hex(mouse->GetDeviceState(16, &state)), Hex(DIERR_INVALIDPARAM));
    EXPECT_EQ(Hex(mouse->Unacquire()), Hex(DI_OK));
    EXPECT_FALSE(SDL_GetRelativeMouseMode());

    // With another window focused, acquisition fails for both foreground devices and the pointer
    // stays free.
    XWindow other("other", 500, 100);
    ASSERT_TRUE(other.Focus());
    EXPECT_EQ(Hex(keyboard->Acquire()), Hex(DIERR_OTHERAPPHASPRIO));
    EXPECT_EQ(Hex(mouse->Acquire()), Hex(DIERR_OTHERAPPHASPRIO));
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

TEST_F(InputLayer, RealKeysSetTheirCodes)
{
    // clang-format off
    const KeyCase cases[] = {
        // key           code
        {"w",            DIK_W},
        {"s",            DIK_S},
        {"Escape",       DIK_ESCAPE},
        {"space",        DIK_SPACE},
        {"0",            DIK_0},
        {"F12",          DIK_F12},
        {"Home",         DIK_HOME},
        {"Left",         DIK_LEFT},
        {"Next",         DIK_NEXT},
        {"KP_Enter",     DIK_NUMPADENTER},
        {"KP_Subtract",  DIK_SUBTRACT},
        {"KP_Divide",    DIK_DIVIDE},
        {"KP_Multiply",  DIK_MULTIPLY},
        {"KP_Add",       DIK_ADD},
        {"BackSpace",    DIK_BACK},
        {"Tab",          DIK_TAB},
        {"Return",       DIK_RETURN},
        {"minus",        DIK_MINUS},
        {"equal",        DIK_EQUALS},
        {"bracketleft",  DIK_LBRACKET},
        {"bracketright", DIK_RBRACKET},
        {"semicolon",    DIK_SEMICOLON},
        {"apostrophe",   DIK_APOSTROPHE},
        {"grave",        DIK_GRAVE},
        {"backslash",    DIK_BACKSLASH},
        {"comma",        DIK_COMMA},
        {"period",       DIK_PERIOD},
        {"slash",        DIK_SLASH},
        {"Up",           DIK_UP},
        {"Down",         DIK_DOWN},
        {"Right",        DIK_RIGHT},
        {"End",          DIK_END},
        {"Prior",        DIK_PRIOR},
        {"Insert",       DIK_INSERT},
        {"Delete",       DIK_DELETE},
        {"Pause",        DIK_PAUSE},
        {"Print",        DIK_SYSRQ},
        {"Menu",         DIK_APPS},
        {"Super_L",      DIK_LWIN},
        {"Control_L",    DIK_LCONTROL},
        {"Alt_L",        DIK_LMENU},
        {"Shift_L",      DIK_LSHIFT},
    };
    // clang-format on
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // No key may read held before any is pressed.
    EXPECT_EQ(HeldKeys(), std::vector<int>());
    for (const KeyCase& row : cases)
    {
        ASSERT_TRUE(XWindow::Xdo(std::string("keydown ") + row.key));
        // Pumps and polls until the byte changes, then checks that this code and no other reads
        // held, which catches a key mapped to the wrong code.
        XWindow::PumpUntil([&] { return Keys()[row.code] != 0; });
        EXPECT_EQ(HeldKeys(), std::vector<int>({row.code})) << row.key;
        ASSERT_TRUE(XWindow::Xdo(std::string("keyup ") + row.key));
        XWindow::PumpUntil([&] { return Keys()[row.code] == 0; });
        EXPECT_EQ(HeldKeys(), std::vector<int>()) << row.key;
    }

    ASSERT_TRUE(XWindow::Xdo("keydown w"));
    ASSERT_TRUE(XWindow::Xdo("keydown s"));
    // Two keys held at once must both read held; the expected list is in the order HeldKeys gives
    // it.
    XWindow::PumpUntil([&] { return HeldKeys().size() == 2; });
    EXPECT_EQ(HeldKeys(), std::vector<int>({DIK_W, DIK_S}));
    ASSERT_TRUE(XWindow::Xdo("keyup w keyup s"));
    XWindow::PumpUntil([&] { return HeldKeys().empty(); });
}

// Relative motion arrives as counts, with SDL reading raw motion or warping the pointer.
class InputLayerMotion : public InputLayer, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(InputLayerMotion, RelativeMotionAndWheelAddUpToWhatWasSent)
{
    // The values "0" and "1" from the instantiation below select the two ways SDL gets relative
    // motion. The hint is set before Acquire turns relative mode on, and TearDown resets it.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, GetParam());
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    ASSERT_TRUE(SDL_GetRelativeMouseMode());
    // Whatever taking the pointer moved is read away.
    ASSERT_TRUE(PumpUntilEarlierEventsArrived());
    Mouse();

    ASSERT_TRUE(XWindow::Xdo("mousemove_relative 50 20"));
    ExpectMotion(50, 20, 0);
    ASSERT_TRUE(XWindow::Xdo("mousemove_relative -- -30 -7"));
    ExpectMotion(-30, -7, 0);
    // X buttons 4 and 5 are the wheel turning up and down. Each notch counts 120 in lZ, so one
    // click up gives 120 and two down give −240.
    ASSERT_TRUE(XWindow::Xdo("click 4"));
    ExpectMotion(0, 0, 120);
    ASSERT_TRUE(XWindow::Xdo("click 5 click 5"));
    ExpectMotion(0, 0, -240);

    // Motion before the device is taken again does not count.
    ASSERT_EQ(mouse->Unacquire(), DI_OK);
    // This motion is pumped until SDL has seen it, and only then is the device taken again, so the
    // reads after it must add up to nothing.
    ASSERT_TRUE(XWindow::Xdo("mousemove_relative 15 15"));
    ASSERT_TRUE(XWindow::PumpUntilSeen(SDL_MOUSEMOTION));
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    ExpectMotion(0, 0, 0);
}

// Runs the motion test once for each warp hint value.
INSTANTIATE_TEST_SUITE_P(WarpHint, InputLayerMotion, ::testing::Values("0", "1"));

TEST_F(InputLayer, RealButtonsSetTheirBytes)
{
    struct Case
    {
        int xButton; // X's button number
        int index;   // the device's button
    };
    // clang-format off
    const Case cases[] = {
        // X button  index
        {1,          0},
        {3,          1},
        {2,          2},
        {8,          3},
        {9,          4},
    };
    // clang-format on
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    // Looks at all 8 button bytes and lists the held ones by index; a byte other than 0 or 0x80 is
    // a failure.
    auto held = [&]
    {
        std::vector<int> buttons;
        DIMOUSESTATE2 state = Mouse();
        for (int i = 0; i < 8; ++i)
        {
            if (state.rgbButtons[i] == 0x80)
            {
                buttons.push_back(i);
            }
            else if (state.rgbButtons[i] != 0)
            {
                ADD_FAILURE() << "button byte " << i << " is " << int(state.rgbButtons[i]);
            }
        }
        return buttons;
    };
    EXPECT_EQ(held(), std::vector<int>());
    // Buttons are pressed one at a time, so a button landing on the wrong index shows up as a
    // different list, not only as a missing byte.
    for (const Case& row : cases)
    {
        const std::string button = std::to_string(row.xButton);
        ASSERT_TRUE(XWindow::Xdo("mousedown " + button));
        XWindow::PumpUntil([&] { return !held().empty(); });
        EXPECT_EQ(held(), std::vector<int>({row.index})) << "X button " << row.xButton;
        ASSERT_TRUE(XWindow::Xdo("mouseup " + button));
        XWindow::PumpUntil([&] { return held().empty(); });
        EXPECT_EQ(held(), std::vector<int>()) << "X button " << row.xButton;
    }

    // A click that ends before the next read leaves nothing behind: the state is immediate.
    ASSERT_TRUE(XWindow::Xdo("click 1"));
    // Waits only until SDL has seen the release, then reads once: nothing from the press is kept.
    ASSERT_TRUE(XWindow::PumpUntilSeen(SDL_MOUSEBUTTONUP));
    EXPECT_EQ(held(), std::vector<int>());
}

TEST_F(InputLayer, LosingTheFocusLosesTheDevicesUntilTakenAgain)
{
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    XWindow other("other", 500, 100);
    ASSERT_TRUE(other.Focus());
    EXPECT_FALSE(window.HasFocus());
    EXPECT_FALSE(SDL_GetRelativeMouseMode()) << "the pointer is free as soon as the focus goes";

    BYTE keys[256];
    DIMOUSESTATE2 state;
    // Reads fail with DIERR_INPUTLOST for as long as the device stays lost, not only once.
    EXPECT_EQ(Hex(keyboard->GetDeviceState(256, keys)), Hex(DIERR_INPUTLOST));
    EXPECT_EQ(Hex(keyboard->GetDeviceState(256, keys)), Hex(DIERR_INPUTLOST));
    EXPECT_EQ(Hex(mouse->GetDeviceState(sizeof(state), &state)), Hex(DIERR_INPUTLOST));
    // The mouse cannot be taken back while the other window has the focus, so it stays lost.
    EXPECT_EQ(Hex(mouse->Acquire()), Hex(DIERR_OTHERAPPHASPRIO));
    EXPECT_EQ(Hex(mouse->GetDeviceState(sizeof(state), &state)), Hex(DIERR_INPUTLOST));
    // The loss already left the device unacquired, so Unacquire has nothing to undo. After it,
    // reads report DIERR_NOTACQUIRED instead of a loss.
    EXPECT_EQ(Hex(mouse->Unacquire()), Hex(DI_NOEFFECT));
    EXPECT_EQ(Hex(mouse->GetDeviceState(sizeof(state), &state)), Hex(DIERR_NOTACQUIRED));

    // With the focus back, both devices must be acquired again before reads succeed.
    ASSERT_TRUE(window.Focus());
    EXPECT_EQ(Hex(keyboard->Acquire()), Hex(DI_OK));
    EXPECT_EQ(Hex(mouse->Acquire()), Hex(DI_OK));
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    EXPECT_EQ(Hex(keyboard->GetDeviceState(256, keys)), Hex(DI_OK));

    // The focus leaving and coming back between two reads still counts as a loss.
    ASSERT_TRUE(other.Focus());
    ASSERT_TRUE(window.Focus());
    EXPECT_EQ(Hex(keyboard->GetDeviceState(256, keys)), Hex(DIERR_INPUTLOST));
    EXPECT_EQ(Hex(mouse->GetDeviceState(sizeof(state), &state)), Hex(DIERR_INPUTLOST));
    EXPECT_EQ(Hex(mouse->Acquire()), Hex(DI_OK));
}

// SDL forgets the keys held when the focus leaves and, coming back, finds only modifiers again;
// the keyboard reports what is really held, as X knows it, until each key is let go.
TEST_F(InputLayer, KeysHeldAcrossAFocusChangeStayHeldUntilLetGo)
{
    // clang-format off
    const KeyCase cases[] = {
        // key           code
        {"w",            DIK_W},
        {"d",            DIK_D},
        {"space",        DIK_SPACE},
        {"5",            DIK_5},
        {"minus",        DIK_MINUS},
        {"bracketleft",  DIK_LBRACKET},
        {"Up",           DIK_UP},
        {"Next",         DIK_NEXT},
        {"F3",           DIK_F3},
        {"Escape",       DIK_ESCAPE},
        {"Return",       DIK_RETURN},
        {"KP_Enter",     DIK_NUMPADENTER},
        {"KP_Subtract",  DIK_SUBTRACT},
        {"KP_Home",      DIK_NUMPAD7},
        {"Shift_L",      DIK_LSHIFT},
    };
    // clang-format on
    XWindow other("other", 500, 100);
    // The fixture's window takes the focus again after the second window is made, before the
    // keyboard is acquired.
    ASSERT_TRUE(window.Focus());
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    std::string down;
    std::string up;
    std::vector<int> codes;
    for (const KeyCase& row : cases)
    {
        // Builds one xdotool command for all the keys, each step after a space, so every key goes
        // down before any read.
        down += std::string(" keydown ") + row.key;
        up += std::string(" keyup ") + row.key;
        codes.push_back(row.code);
    }
    // Sorted because HeldKeys lists codes in ascending order.
    std::sort(codes.begin(), codes.end());
    ASSERT_TRUE(XWindow::Xdo(down));
    XWindow::PumpUntil([&] { return HeldKeys() == codes; });
    ASSERT_EQ(HeldKeys(), codes);

    ASSERT_TRUE(other.Focus());
    ASSERT_TRUE(window.Focus());
    // The focus loss took the keyboard, so it must be acquired again before reading.
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(HeldKeys(), codes) << "right after the focus came back";
    // The keys are checked once right away and again after everything X sent with the focus change
    // has been pumped, so a late event that cleared them would show.
    ASSERT_TRUE(PumpUntilEarlierEventsArrived());
    EXPECT_EQ(HeldKeys(), codes) << "once all that came with the focus was pumped";

    // Let go: SDL, which thinks the keys are up, drops their releases.
    ASSERT_TRUE(XWindow::Xdo(up));
    // Every key must read up once X has released it, even though SDL drops the releases.
    XWindow::PumpUntil([&] { return HeldKeys().empty(); });
    EXPECT_EQ(HeldKeys(), std::vector<int>());

    // A key pressed again after the focus came back is SDL's again.
    ASSERT_TRUE(XWindow::Xdo("keydown w"));
    XWindow::PumpUntil([&] { return !HeldKeys().empty(); });
    EXPECT_EQ(HeldKeys(), std::vector<int>({DIK_W}));
    ASSERT_TRUE(XWindow::Xdo("keyup w"));
    XWindow::PumpUntil([&] { return HeldKeys().empty(); });
    EXPECT_EQ(HeldKeys(), std::vector<int>());
}

// Each button X reports, by X's number and the device's index.
struct ButtonCase
{
    int xButton;
    int index;
};

// clang-format off
const ButtonCase xReportedButtons[] = {
    // X button  index
    {1,          0},
    {3,          1},
    {2,          2},
};
// clang-format on

// A button let go while the window is unmapped releases elsewhere: SDL keeps it held, and would
// drop the next press as no change. The mouse reports it up, and the next press as a press.
TEST_F(InputLayer, AButtonLetGoWhileTheWindowWasAwayReadsUp)
{
    // The X window id, as xdotool takes it.
    const std::string xid = std::to_string(window.xid);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    for (const ButtonCase& row : xReportedButtons)
    {
        const std::string button = std::to_string(row.xButton);
        ASSERT_TRUE(XWindow::Xdo("mousedown " + button));
        // Pressed while the window is mapped, so SDL sees the press and counts the button as down.
        XWindow::PumpUntil([&] { return Mouse().rgbButtons[row.index] != 0; });
        ASSERT_EQ(Mouse().rgbButtons[row.index], 0x80) << "X button " << button;

        // With --sync, xdotool waits until X has done it; the pump then waits until SDL has seen
        // the window go.
        ASSERT_TRUE(XWindow::Xdo("windowunmap --sync " + xid));
        ASSERT_TRUE(XWindow::PumpUntil([&] { return SdlSawWindowGo(); })) << "X button " << button;
        // The release happens while the window is unmapped, so SDL never gets it.
        ASSERT_TRUE(XWindow::Xdo("mouseup " + button));
        ASSERT_TRUE(XWindow::Xdo("windowmap --sync " + xid));
        ASSERT_TRUE(XWindow::PumpUntil([&] { return SdlSawWindowBack(); }))
            << "X button " << button;
        ASSERT_TRUE(window.Focus());
        // After the focus loss, the focus and the device are taken again.
        ASSERT_EQ(mouse->Acquire(), DI_OK);
        EXPECT_EQ(Mouse().rgbButtons[row.index], 0)
            << "X button " << button << " right after the focus came back";
        // Twenty more frames must keep reading 0 without asking X anything, so the right state
        // does not come from a query on each read.
        ExpectSteadyReads(row.index, 0);

        // The next press must read as a press and not be dropped as no change.
        ASSERT_TRUE(XWindow::Xdo("mousedown " + button));
        XWindow::PumpUntil([&] { return Mouse().rgbButtons[row.index] != 0; });
        EXPECT_EQ(Mouse().rgbButtons[row.index], 0x80) << "X button " << button << " pressed again";
        ASSERT_TRUE(XWindow::Xdo("mouseup " + button));
        XWindow::PumpUntil([&] { return Mouse().rgbButtons[row.index] == 0; });
        EXPECT_EQ(Mouse().rgbButtons[row.index], 0) << "X button " << button;
    }
}

// A button pressed while the window is unmapped is pressed elsewhere, and SDL never sees it: the
// mouse reports it held until it is let go.
TEST_F(InputLayer, AButtonPressedWhileTheWindowWasAwayReadsHeldUntilLetGo)
{
    const std::string xid = std::to_string(window.xid);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    ASSERT_TRUE(XWindow::Xdo("windowunmap --sync " + xid));
    ASSERT_TRUE(XWindow::PumpUntil([&] { return SdlSawWindowGo(); }));
    // The press happens while the window is unmapped, so SDL never sees it.
    ASSERT_TRUE(XWindow::Xdo("mousedown 1"));
    ASSERT_TRUE(XWindow::Xdo("windowmap --sync " + xid));
    ASSERT_TRUE(window.Focus());
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    EXPECT_EQ(Mouse().rgbButtons[0], 0x80) << "right after the focus came back";
    ASSERT_TRUE(PumpUntilEarlierEventsArrived());
    EXPECT_EQ(Mouse().rgbButtons[0], 0x80) << "once all that came with the focus was pumped";

    ASSERT_TRUE(XWindow::Xdo("mouseup 1"));
    XWindow::PumpUntil([&] { return Mouse().rgbButtons[0] == 0; });
    EXPECT_EQ(Mouse().rgbButtons[0], 0);
    // After the release, steady frames read 0 with no X requests.
    ExpectSteadyReads(0, 0);
}

TEST_F(InputLayer, ReleasingAnAcquiredMouseFreesThePointer)
{
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    ASSERT_TRUE(SDL_GetRelativeMouseMode());
    // Releasing while acquired must free the pointer by itself. mouse is set to null so TearDown
    // does not release it a second time.
    mouse->Release();
    mouse = nullptr;
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

// Another program holding the pointer (a window manager bringing the window back, a menu open)
// leaves the mouse acquired without waiting, and the pointer is taken once it is let go.
TEST_F(InputLayer, AnExclusiveMouseDoesNotWaitForAPointerHeldElsewhere)
{
    // A second connection to the X server grabs the pointer on the root window, as another program
    // would.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(XGrabPointer(other, DefaultRootWindow(other), 0, ButtonPressMask, GrabModeAsync,
                           GrabModeAsync, 0, 0, CurrentTime),
              GrabSuccess);
    // XSync waits until the server has handled the grab, so it is in place before Acquire.
    XSync(other, 0);

    // SDL's own grab would try a hundred times, 50 ms apart, before it gave up.
    const unsigned long before = window.NextXRequest();
    // Acquire succeeds at once with at most 4 X requests, and relative mode stays off while the
    // grab is held.
    EXPECT_EQ(mouse->Acquire(), DI_OK);
    const unsigned long requests = window.NextXRequest() - before;
    EXPECT_LE(requests, 4u) << "X requests made by Acquire";
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    // A read while the pointer is held elsewhere must still succeed.
    Mouse();

    XUngrabPointer(other, CurrentTime);
    XSync(other, 0);
    // After the grab is let go, the mouse is read repeatedly until one of the reads has taken the
    // pointer.
    EXPECT_TRUE(XWindow::PumpUntil(
        [&]
        {
            Mouse();
            return SDL_GetRelativeMouseMode() == SDL_TRUE;
        }))
        << "the pointer was never taken";
    // The game holds it now: another program's grab is refused.
    EXPECT_EQ(XGrabPointer(other, DefaultRootWindow(other), 0, ButtonPressMask, GrabModeAsync,
                           GrabModeAsync, 0, 0, CurrentTime),
              AlreadyGrabbed);
    XCloseDisplay(other);
}

} // namespace
