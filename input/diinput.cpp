// The input service: device set-up, acquisition, polling into events, and key and button names.
#include "input/diinput.h"

#include "engine/log.h"
#include "engine/system.h"

#include <cstring>

namespace Veltrane
{

namespace
{

// Named key codes in ascending order; every other code is "Key " and the code plus one.
struct KeyName
{
    // A DIK_ scan code, which is also the index into the keyboard state array.
    int code;
    const char* name;
};

// Searched from the start on every name lookup; the first matching entry wins.
const KeyName keyNames[] = {
    {DIK_ESCAPE, "ESCAPE"},
    {DIK_1, "1"},
    {DIK_2, "2"},
    {DIK_3, "3"},
    {DIK_4, "4"},
    {DIK_5, "5"},
    {DIK_6, "6"},
    {DIK_7, "7"},
    {DIK_8, "8"},
    {DIK_9, "9"},
    {DIK_0, "0"},
    {DIK_MINUS, "MINUS"},
    {DIK_EQUALS, "EQUALS"},
    {DIK_BACK, "BACK"},
    {DIK_TAB, "TAB"},
    {DIK_Q, "Q"},
    {DIK_W, "W"},
    {DIK_E, "E"},
    {DIK_R, "R"},
    {DIK_T, "T"},
    {DIK_Y, "Y"},
    {DIK_U, "U"},
    {DIK_I, "I"},
    {DIK_O, "O"},
    {DIK_P, "P"},
    {DIK_LBRACKET, "LBRACKET"},
    {DIK_RBRACKET, "RBRACKET"},
    {DIK_RETURN, "RETURN"},
    {DIK_LCONTROL, "LCONTROL"},
    {DIK_A, "A"},
    {DIK_S, "S"},
    {DIK_D, "D"},
    {DIK_F, "F"},
    {DIK_G, "G"},
    {DIK_H, "H"},
    {DIK_J, "J"},
    {DIK_K, "K"},
    {DIK_L, "L"},
    {DIK_SEMICOLON, "SEMICOLON"},
    {DIK_APOSTROPHE, "APOSTROPHE"},
    {DIK_GRAVE, "GRAVE"},
    {DIK_LSHIFT, "LSHIFT"},
    {DIK_BACKSLASH, "BACKSLASH"},
    {DIK_Z, "Z"},
    {DIK_X, "X"},
    {DIK_C, "C"},
    {DIK_V, "V"},
    {DIK_B, "B"},
    {DIK_N, "N"},
    {DIK_M, "M"},
    {DIK_COMMA, "COMMA"},
    {DIK_PERIOD, "PERIOD"},
    {DIK_SLASH, "SLASH"},
    {DIK_RSHIFT, "RSHIFT"},
    {DIK_MULTIPLY, "MULTIPLY"},
    {DIK_LMENU, "LMENU"},
    {DIK_SPACE, "SPACE"},
    {DIK_CAPITAL, "CAPITAL"},
    {DIK_F1, "F1"},
    {DIK_F2, "F2"},
    {DIK_F3, "F3"},
    {DIK_F4, "F4"},
    {DIK_F5, "F5"},
    {DIK_F6, "F6"},
    {DIK_F7, "F7"},
    {DIK_F8, "F8"},
    {DIK_F9, "F9"},
    {DIK_F10, "F10"},
    {DIK_NUMLOCK, "NUMLOCK"},
    {DIK_SCROLL, "SCROLL"},
    {DIK_NUMPAD7, "NUMPAD7"},
    {DIK_NUMPAD8, "NUMPAD8"},
    {DIK_NUMPAD9, "NUMPAD9"},
    {DIK_SUBTRACT, "SUBTRACT"},
    {DIK_NUMPAD4, "NUMPAD4"},
    {DIK_NUMPAD5, "NUMPAD5"},
    {DIK_NUMPAD6, "NUMPAD6"},
    {DIK_ADD, "ADD"},
    {DIK_NUMPAD1, "NUMPAD1"},
    {DIK_NUMPAD2, "NUMPAD2"},
    {DIK_NUMPAD3, "NUMPAD3"},
    {DIK_NUMPAD0, "NUMPAD0"},
    {DIK_DECIMAL, "DECIMAL"},
    {DIK_OEM_102, "OEM_102"},
    {DIK_F11, "F11"},
    {DIK_F12, "F12"},
    {DIK_F13, "F13"},
    {DIK_F14, "F14"},
    {DIK_F15, "F15"},
    {DIK_KANA, "KANA"},
    {DIK_ABNT_C1, "ABNT_C1"},
    {DIK_CONVERT, "CONVERT"},
    {DIK_NOCONVERT, "NOCONVERT"},
    {DIK_YEN, "YEN"},
    {DIK_ABNT_C2, "ABNT_C2"},
    {DIK_NUMPADEQUALS, "NUMPADEQUALS"},
    {DIK_PREVTRACK, "PREVTRACK"},
    {DIK_AT, "AT"},
    {DIK_COLON, "COLON"},
    {DIK_UNDERLINE, "UNDERLINE"},
    {DIK_KANJI, "KANJI"},
    {DIK_STOP, "STOP"},
    {DIK_AX, "AX"},
    {DIK_UNLABELED, "UNLABELED"},
    {DIK_NEXTTRACK, "NEXTTRACK"},
    {DIK_NUMPADENTER, "NUMPADENTER"},
    {DIK_RCONTROL, "RCONTROL"},
    {DIK_MUTE, "MUTE"},
    {DIK_CALCULATOR, "CALCULATOR"},
    {DIK_PLAYPAUSE, "PLAYPAUSE"},
    {DIK_MEDIASTOP, "MEDIASTOP"},
    {DIK_VOLUMEDOWN, "VOLUMEDOWN"},
    {DIK_VOLUMEUP, "VOLUMEUP"},
    {DIK_WEBHOME, "WEBHOME"},
    {DIK_NUMPADCOMMA, "NUMPADCOMMA"},
    {DIK_DIVIDE, "DIVIDE"},
    {DIK_SYSRQ, "SYSRQ"},
    {DIK_RMENU, "RMENU"},
    {DIK_PAUSE, "PAUSE"},
    {DIK_HOME, "HOME"},
    {DIK_UP, "UP"},
    {DIK_PRIOR, "PRIOR"},
    {DIK_LEFT, "LEFT"},
    {DIK_RIGHT, "RIGHT"},
    {DIK_END, "END"},
    {DIK_DOWN, "DOWN"},
    {DIK_NEXT, "NEXT"},
    {DIK_INSERT, "INSERT"},
    {DIK_DELETE, "DELETE"},
    {DIK_LWIN, "LWIN"},
    {DIK_RWIN, "RWIN"},
    {DIK_APPS, "APPS"},
    {DIK_POWER, "POWER"},
    {DIK_SLEEP, "SLEEP"},
    {DIK_WAKE, "WAKE"},
    {DIK_WEBSEARCH, "WEBSEARCH"},
    {DIK_WEBFAVORITES, "WEBFAVORITES"},
    {DIK_WEBREFRESH, "WEBREFRESH"},
    {DIK_WEBSTOP, "WEBSTOP"},
    {DIK_WEBFORWARD, "WEBFORWARD"},
    {DIK_WEBBACK, "WEBBACK"},
    {DIK_MYCOMPUTER, "MYCOMPUTER"},
    {DIK_MAIL, "MAIL"},
    {DIK_MEDIASELECT, "MEDIASELECT"},
};

// Key bytes compare as signed values, button bytes as unsigned ones.
int AsSigned(BYTE value)
{
    // A held key reads 0x80, which becomes -128; a free key reads 0 and stays 0, so a press makes
    // the value fall and a release makes it rise.
    return value < 0x80 ? value : value - 0x100;
}

// Held at the earlier read and no longer held now; bit 7 marks a held key or button.
bool LetGo(BYTE before, BYTE now)
{
    // Only bit 7 is tested, so other bits in either byte change nothing.
    return (before & 0x80) != 0 && (now & 0x80) == 0;
}

// The number written after a fallback name; wide enough that the largest int does not overflow.
std::string PlusOne(int value)
{
    // For the largest int, 2147483647, the sum is 2147483648 rather than a wrapped negative.
    return std::to_string(static_cast<long long>(value) + 1);
}

} // namespace

// Every device pointer starts null and every flag false, so Shutdown and the destructor work
// before any Initialize.
DIInput::DIInput(System* system)
    : system(system), eventHandler(nullptr), hInstance(nullptr), hWnd(nullptr), ready(false),
      acquired(false), directInput(nullptr), keyboard(nullptr), mouse(nullptr), mousePrimed(false),
      mouseState(), previousMouseState(), keyboardPrimed(false), keyboardState(),
      previousKeyboardState()
{
    SetEventHandler(system ? static_cast<IInputEventHandler*>(system) : nullptr);
}

DIInput::~DIInput()
{
    hInstance = nullptr;
    hWnd = nullptr;
    // Shutdown unacquires and releases whatever devices are still held.
    Shutdown();
}

void DIInput::SetHInstance(HINSTANCE instance)
{
    // Must be set before Initialize, which needs it to create the DirectInput object.
    hInstance = instance;
}

void DIInput::SetHWnd(HWND window)
{
    // Both devices take their cooperative level from this window at Initialize; a later change has
    // no effect until the next Initialize.
    hWnd = window;
}

void DIInput::Initialize()
{
    // Without both handles nothing is created, ready stays false and nothing is logged.
    if (!hInstance || !hWnd)
    {
        return;
    }
    // Objects still held (a second call, or one after a failed call) are let go first.
    if (directInput)
    {
        Shutdown();
    }

    void* created = nullptr;
    // The interface comes back through a void pointer and is cast only after success.
    if (FAILED(DirectInput8Create(hInstance, DIRECTINPUT_VERSION, IID_IDirectInput8W, &created,
                                  nullptr)))
    {
        Log("DIInput - failed to create DirectInput object", Error);
        return;
    }
    directInput = static_cast<IDirectInput8*>(created);

    IDirectInputDevice8* device = nullptr;
    if (FAILED(directInput->CreateDevice(GUID_SysKeyboard, &device, nullptr)))
    {
        Log("DIInput - failed to create keyboard device", Error);
        // Each failure returns with ready still false; objects already created stay held until
        // Shutdown or the next Initialize releases them.
        return;
    }
    keyboard = device;
    // The keyboard format matches the 256-byte keyboardState array that Poll reads.
    if (FAILED(keyboard->SetDataFormat(&c_dfDIKeyboard)))
    {
        Log("DIInput - failed to set keyboard data format", Error);
        return;
    }
    // Foreground means the keyboard can be acquired only while the window is in front;
    // nonexclusive means other programs can still read it.
    if (FAILED(keyboard->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)))
    {
        Log("DIInput - failed to set keyboard cooperative level", Error);
        return;
    }

    device = nullptr;
    if (FAILED(directInput->CreateDevice(GUID_SysMouse, &device, nullptr)))
    {
        Log("DIInput - failed to create mouse device", Error);
        return;
    }
    mouse = device;
    // The extended mouse format fills DIMOUSESTATE2, whose eight button bytes the Poll loops walk.
    if (FAILED(mouse->SetDataFormat(&c_dfDIMouse2)))
    {
        Log("DIInput - failed to set mouse data format", Error);
        return;
    }
    // Exclusive foreground use keeps other programs from reading the mouse while the window is in
    // front.
    if (FAILED(mouse->SetCooperativeLevel(hWnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND)))
    {
        Log("DIInput - failed to set mouse cooperative level", Error);
        return;
    }

    // Set only when both devices are fully configured; Acquire, Unacquire and Poll check it before
    // touching them.
    ready = true;
}

bool DIInput::IsInitialized()
{
    // True from a fully successful Initialize until Shutdown.
    return ready;
}

void DIInput::Shutdown()
{
    // Unacquire runs first, while ready still says the devices exist.
    Unacquire();
    if (directInput)
    {
        // Devices are released before the DirectInput object that created them.
        if (mouse)
        {
            mouse->Release();
            mouse = nullptr;
        }
        if (keyboard)
        {
            keyboard->Release();
            keyboard = nullptr;
        }
        directInput->Release();
        directInput = nullptr;
    }
    ready = false;
    // New devices start with nothing held, so their first poll lets go of nothing.
    std::memset(previousKeyboardState, 0, sizeof(previousKeyboardState));
    previousMouseState = DIMOUSESTATE2();
}

void DIInput::SetEventHandler(IInputEventHandler* handler)
{
    // A new receiver takes effect from the next Poll; with null, events stop but reading and state
    // tracking go on.
    eventHandler = handler;
}

void DIInput::Acquire()
{
    // Does nothing, silently, before a successful Initialize.
    if (!ready)
    {
        return;
    }
    // If the keyboard fails, the mouse is not tried and acquired stays false.
    if (FAILED(keyboard->Acquire()))
    {
        Log("DIInput - failed to aquire keyboard device", Error);
        return;
    }
    if (FAILED(mouse->Acquire()))
    {
        Log("DIInput - failed to aquire mouse device", Error);
        return;
    }
    // Clearing both flags makes the next good Poll a priming one.
    keyboardPrimed = false;
    mousePrimed = false;
    acquired = true;
}

bool DIInput::IsAcquired()
{
    // Set only when both devices were acquired in the same call.
    return acquired;
}

void DIInput::Unacquire()
{
    if (!ready || !acquired)
    {
        return;
    }
    // The devices are let go; clearing the flag stops Poll from reading them.
    mouse->Unacquire();
    keyboard->Unacquire();
    acquired = false;
}

void DIInput::Poll()
{
    if (!ready || !acquired)
    {
        // Logged on every such call; nothing is read and the previous states are kept.
        Log("DIInput - Input polled but not ready and/or aquired", Error);
        return;
    }

    // Both devices are read before any event, so a failed read raises nothing and the next good
    // poll still compares against the last complete pair of states.
    HRESULT result = keyboard->GetDeviceState(sizeof(keyboardState), keyboardState);
    if (FAILED(result))
    {
        if (result == DIERR_INPUTLOST)
        {
            // A lost device, as when the window leaves the foreground, is reacquired; Acquire logs
            // its own failure, and on success the next good Poll is a priming one.
            Acquire();
        }
        else
        {
            Log("DIInput - failed to get keyboard device state", Error);
        }
        return;
    }
    result = mouse->GetDeviceState(sizeof(mouseState), &mouseState);
    if (FAILED(result))
    {
        if (result == DIERR_INPUTLOST)
        {
            Acquire();
        }
        else
        {
            Log("DIInput - failed to get mouse device state", Error);
        }
        return;
    }

    // The first poll after an Acquire raises no presses and no motion: what happened while the
    // devices were away is unknown. It does end what was let go meanwhile, or the receiver would
    // go on acting on a key or button that is no longer held.
    if (!keyboardPrimed)
    {
        // Set before the loop, so a poll with no handler still primes.
        keyboardPrimed = true;
        // The handler test sits in the loop condition, so with no handler no key is checked.
        for (int code = 0; code < 256 && eventHandler; ++code)
        {
            if (LetGo(previousKeyboardState[code], keyboardState[code]))
            {
                // A key held before the devices were away and free now gets its up event here.
                eventHandler->OnKeyUp(GetKeyName(code));
            }
        }
    }
    else if (eventHandler)
    {
        for (int code = 0; code < 256; ++code)
        {
            // With 0x80 now and 0 before, now is -128 and before is 0, so OnKeyDown fires; the
            // reverse fires OnKeyUp.
            const int now = AsSigned(keyboardState[code]);
            const int before = AsSigned(previousKeyboardState[code]);
            if (now < before)
            {
                eventHandler->OnKeyDown(GetKeyName(code));
            }
            else if (now > before)
            {
                eventHandler->OnKeyUp(GetKeyName(code));
            }
        }
    }

    if (!mousePrimed)
    {
        mousePrimed = true;
        // Motion gathered while the devices were away is dropped; only releases are raised.
        for (int button = 0; button < 8 && eventHandler; ++button)
        {
            if (LetGo(previousMouseState.rgbButtons[button], mouseState.rgbButtons[button]))
            {
                eventHandler->OnMouseButtonUp(GetMouseButtonName(button));
            }
        }
    }
    else if (eventHandler)
    {
        // The axes hold movement since the previous read, so a still mouse raises no move event;
        // lZ is the wheel.
        if (mouseState.lX != 0 || mouseState.lY != 0 || mouseState.lZ != 0)
        {
            // Passed as x, y and wheel; the array lives only for the call.
            const float motion[3] = {static_cast<float>(mouseState.lX),
                                     static_cast<float>(mouseState.lY),
                                     static_cast<float>(mouseState.lZ)};
            eventHandler->OnMouseMove(motion);
        }
        for (int button = 0; button < 8; ++button)
        {
            const BYTE now = mouseState.rgbButtons[button];
            const BYTE before = previousMouseState.rgbButtons[button];
            // Buttons compare unsigned: 0x80 now and 0 before is a press.
            if (now > before)
            {
                eventHandler->OnMouseButtonDown(GetMouseButtonName(button));
            }
            else if (now < before)
            {
                eventHandler->OnMouseButtonUp(GetMouseButtonName(button));
            }
        }
    }

    // Copied after a priming poll too, so ordinary polling starts from the state just read.
    std::memcpy(previousKeyboardState, keyboardState, sizeof(keyboardState));
    previousMouseState = mouseState;
}

std::string DIInput::GetKeyName(int code)
{
    // A linear scan of the table on every call, including each event that Poll raises.
    for (const KeyName& entry : keyNames)
    {
        if (entry.code == code)
        {
            return entry.name;
        }
    }
    return "Key " + PlusOne(code);
}

std::string DIInput::GetMouseButtonName(int index)
{
    // Index 0, the first button, gives "Mouse Button 1".
    return "Mouse Button " + PlusOne(index);
}

} // namespace Veltrane
