// The input layer on SDL2: the keyboard from SDL's key state by scancode, the mouse from the
// motion and wheel events of its window and SDL's button state, focus from SDL's keyboard focus.
// Where SDL forgot across a focus change what is still held, X's own record stands in.
#include "platform/dinput/sdlinput.h"

#include "platform/dinput/x11state.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// DirectInput key code of every SDL scancode that has one. Some codes have two scancodes: the
// key state then shows the code held while either is.
struct KeyMapping
{
    SDL_Scancode scancode;
    BYTE code;
};

const KeyMapping keyMappings[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1},
    {SDL_SCANCODE_2, DIK_2},
    {SDL_SCANCODE_3, DIK_3},
    {SDL_SCANCODE_4, DIK_4},
    {SDL_SCANCODE_5, DIK_5},
    {SDL_SCANCODE_6, DIK_6},
    {SDL_SCANCODE_7, DIK_7},
    {SDL_SCANCODE_8, DIK_8},
    {SDL_SCANCODE_9, DIK_9},
    {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q},
    {SDL_SCANCODE_W, DIK_W},
    {SDL_SCANCODE_E, DIK_E},
    {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T},
    {SDL_SCANCODE_Y, DIK_Y},
    {SDL_SCANCODE_U, DIK_U},
    {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O},
    {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S},
    {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_H, DIK_H},
    {SDL_SCANCODE_J, DIK_J},
    {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH}, // the same key position on ISO keyboards
    {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_C, DIK_C},
    {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B},
    {SDL_SCANCODE_N, DIK_N},
    {SDL_SCANCODE_M, DIK_M},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3},
    {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5},
    {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7},
    {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
    {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_F13, DIK_F13},
    {SDL_SCANCODE_F14, DIK_F14},
    {SDL_SCANCODE_F15, DIK_F15},
    {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA},
    {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1},
    {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT},
    {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
    {SDL_SCANCODE_KP_COMMA, DIK_ABNT_C2}, // the keypad's separator key on PC keyboards
    {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS},
    {SDL_SCANCODE_AUDIOPREV, DIK_PREVTRACK},
    {SDL_SCANCODE_STOP, DIK_STOP},
    {SDL_SCANCODE_AUDIONEXT, DIK_NEXTTRACK},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_MUTE, DIK_MUTE},
    {SDL_SCANCODE_AUDIOMUTE, DIK_MUTE},
    {SDL_SCANCODE_CALCULATOR, DIK_CALCULATOR},
    {SDL_SCANCODE_AUDIOPLAY, DIK_PLAYPAUSE},
    {SDL_SCANCODE_AUDIOSTOP, DIK_MEDIASTOP},
    {SDL_SCANCODE_VOLUMEDOWN, DIK_VOLUMEDOWN},
    {SDL_SCANCODE_VOLUMEUP, DIK_VOLUMEUP},
    {SDL_SCANCODE_AC_HOME, DIK_WEBHOME},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
    {SDL_SCANCODE_SYSREQ, DIK_SYSRQ},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS},
    {SDL_SCANCODE_POWER, DIK_POWER},
    {SDL_SCANCODE_SLEEP, DIK_SLEEP},
    {SDL_SCANCODE_AC_SEARCH, DIK_WEBSEARCH},
    {SDL_SCANCODE_AC_BOOKMARKS, DIK_WEBFAVORITES},
    {SDL_SCANCODE_AC_REFRESH, DIK_WEBREFRESH},
    {SDL_SCANCODE_AC_STOP, DIK_WEBSTOP},
    {SDL_SCANCODE_AC_FORWARD, DIK_WEBFORWARD},
    {SDL_SCANCODE_AC_BACK, DIK_WEBBACK},
    {SDL_SCANCODE_COMPUTER, DIK_MYCOMPUTER},
    {SDL_SCANCODE_MAIL, DIK_MAIL},
    {SDL_SCANCODE_MEDIASELECT, DIK_MEDIASELECT},
};

// SDL's button number (1 based) of each DirectInput button: left, right, middle, then the rest.
const int sdlButtonOfDeviceButton[8] = {
    SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2, 6, 7, 8};

const LONG wheelCountsPerNotch = 120;

// How often a mouse waiting for the pointer asks X again: as often as SDL's own wait would.
const Uint32 pointerRetryMilliseconds = 50;

LONG ClampToLong(std::int64_t value)
{
    if (value > INT32_MAX)
    {
        return INT32_MAX;
    }
    if (value < INT32_MIN)
    {
        return INT32_MIN;
    }
    return static_cast<LONG>(value);
}

class SdlInput : public IDirectInput8W
{
public:
    SdlInput() {}
    DWORD AddRef() { return ++references; }
    DWORD Release() override;
    HRESULT CreateDevice(REFGUID device, IDirectInputDevice8W** created, void* outer) override;

private:
    ~SdlInput() override { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

    DWORD references = 1;
};

// Runs on the thread that pumps SDL's events, as every use of the device does.
class SdlDevice : public IDirectInputDevice8W
{
public:
    SdlDevice(SdlInput* owner, bool keyboard);
    DWORD Release() override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, void* data) override;

private:
    ~SdlDevice() override;
    static int SDLCALL Watch(void* device, SDL_Event* event);
    void OnEvent(const SDL_Event& event);
    // Puts the mouse in relative mode once no other program holds the pointer; until then it
    // reads as acquired, its motion unconfined, and each read past a short while tries again.
    // SDL itself would wait for the pointer, up to seconds, holding the frame loop: a window
    // manager holds it while it brings a window back, another program while a menu is open.
    // False when SDL refuses relative mode.
    bool TakePointer();
    bool WindowHasFocus() const;
    // Drops the device after the focus went; reads report the loss until it is taken again.
    void Lose();
    void Drop();
    // Note, after the focus came back, what X holds that SDL does not, and let go in SDL the
    // buttons that X has up: SDL forgets held keys at a focus change and misses a button's
    // release while the window is away.
    void NoteHeldAcrossFocus();
    // Takes X's word for the buttons among those given where it and SDL disagree.
    void SettleButtons(SDL_Window* window, Uint32 xButtons, Uint32 sdlButtons, Uint32 among);
    // Drops the noted keys that SDL has down again or X no longer holds.
    void ForgetKeysLetGo(const Uint8* sdlKeys);
    void ReadKeyboard(BYTE* state);
    void ReadMouse(DIMOUSESTATE2* state);

    SdlInput* owner;
    const bool keyboard;
    DWORD references = 1;
    LPCDIDATAFORMAT format = nullptr;
    Uint32 windowId = 0;
    bool exclusive = false;
    bool acquired = false;
    bool lossPending = false; // reads answer DIERR_INPUTLOST until Acquire or Unacquire
    bool relativeMode = false;
    bool pointerPending = false; // acquired, waiting for the pointer; see TakePointer
    Uint32 pointerTriedAt = 0;   // SDL ticks
    std::int64_t motionX = 0;
    std::int64_t motionY = 0;
    std::int64_t motionZ = 0;
    // A key X holds across a focus change while SDL has it up: read as held until SDL has it
    // down again or X lets it go. Empty in all other times, so reads cost nothing more.
    struct HeldKey
    {
        int keycode; // X's
        SDL_Scancode scancode;
    };
    std::vector<HeldKey> keysHeldByX;
    // Buttons X held after the focus came back while SDL had them up: X's word holds for them,
    // asked on each read, until the two agree.
    Uint32 buttonsFromX = 0;
    // Buttons SDL holds that X had let go: a release for each waits in SDL's queue, and they
    // read up until SDL lets them go, without asking X again. SDL would otherwise hold them
    // until their next click, and swallow its press.
    Uint32 releasesForSdl = 0;
};

DWORD SdlInput::Release()
{
    DWORD left = --references;
    if (left == 0)
    {
        delete this;
    }
    return left;
}

HRESULT SdlInput::CreateDevice(REFGUID device, IDirectInputDevice8W** created, void* outer)
{
    if (!created)
    {
        return DIERR_INVALIDPARAM;
    }
    *created = nullptr;
    if (outer)
    {
        return DIERR_INVALIDPARAM;
    }
    if (device != GUID_SysKeyboard && device != GUID_SysMouse)
    {
        return DIERR_DEVICENOTREG;
    }
    *created = new SdlDevice(this, device == GUID_SysKeyboard);
    return DI_OK;
}

SdlDevice::SdlDevice(SdlInput* owner, bool keyboard) : owner(owner), keyboard(keyboard)
{
    owner->AddRef();
    SDL_AddEventWatch(&SdlDevice::Watch, this);
}

SdlDevice::~SdlDevice()
{
    Drop();
    SDL_DelEventWatch(&SdlDevice::Watch, this);
    owner->Release();
}

DWORD SdlDevice::Release()
{
    DWORD left = --references;
    if (left == 0)
    {
        delete this;
    }
    return left;
}

HRESULT SdlDevice::SetDataFormat(LPCDIDATAFORMAT newFormat)
{
    if (acquired)
    {
        return DIERR_ACQUIRED;
    }
    if (newFormat != (keyboard ? &c_dfDIKeyboard : &c_dfDIMouse2))
    {
        return DIERR_INVALIDPARAM;
    }
    format = newFormat;
    return DI_OK;
}

HRESULT SdlDevice::SetCooperativeLevel(HWND window, DWORD flags)
{
    if (acquired)
    {
        return DIERR_ACQUIRED;
    }
    const DWORD mode = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD place = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    const bool known = (flags & ~DWORD(0xF)) == 0;
    if (!known || (mode != DISCL_EXCLUSIVE && mode != DISCL_NONEXCLUSIVE) ||
        (place != DISCL_FOREGROUND && place != DISCL_BACKGROUND))
    {
        return DIERR_INVALIDPARAM;
    }
    const Uint32 id = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(window));
    if (id == 0 || !SDL_GetWindowFromID(id))
    {
        return DIERR_INVALIDPARAM;
    }
    if (place == DISCL_BACKGROUND || (keyboard && mode == DISCL_EXCLUSIVE))
    {
        return DIERR_UNSUPPORTED;
    }
    windowId = id;
    exclusive = mode == DISCL_EXCLUSIVE;
    return DI_OK;
}

HRESULT SdlDevice::Acquire()
{
    if (!format || windowId == 0)
    {
        return DIERR_INVALIDPARAM;
    }
    if (acquired)
    {
        if (WindowHasFocus())
        {
            return DI_NOEFFECT;
        }
        Lose();
    }
    if (!WindowHasFocus())
    {
        return DIERR_OTHERAPPHASPRIO;
    }
    if (!keyboard && exclusive && !TakePointer())
    {
        return DIERR_OTHERAPPHASPRIO;
    }
    motionX = motionY = motionZ = 0;
    lossPending = false;
    acquired = true;
    NoteHeldAcrossFocus();
    return DI_OK;
}

HRESULT SdlDevice::Unacquire()
{
    lossPending = false;
    if (!acquired)
    {
        return DI_NOEFFECT;
    }
    Drop();
    return DI_OK;
}

HRESULT SdlDevice::GetDeviceState(DWORD size, void* data)
{
    if (acquired && !WindowHasFocus())
    {
        Lose();
    }
    if (lossPending)
    {
        return DIERR_INPUTLOST;
    }
    if (!acquired)
    {
        return DIERR_NOTACQUIRED;
    }
    if (!data || size != format->dwDataSize)
    {
        return DIERR_INVALIDPARAM;
    }
    if (keyboard)
    {
        ReadKeyboard(static_cast<BYTE*>(data));
    }
    else
    {
        DIMOUSESTATE2 state;
        ReadMouse(&state);
        std::memcpy(data, &state, sizeof(state));
    }
    return DI_OK;
}

int SDLCALL SdlDevice::Watch(void* device, SDL_Event* event)
{
    static_cast<SdlDevice*>(device)->OnEvent(*event);
    return 0;
}

void SdlDevice::OnEvent(const SDL_Event& event)
{
    if (!acquired)
    {
        return;
    }
    switch (event.type)
    {
    case SDL_WINDOWEVENT:
        // Given up at once, so that the pointer is free for the window that took the focus.
        if (event.window.windowID == windowId && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        {
            Lose();
        }
        break;
    case SDL_MOUSEMOTION:
        if (!keyboard && event.motion.windowID == windowId)
        {
            motionX += event.motion.xrel;
            motionY += event.motion.yrel;
        }
        break;
    case SDL_MOUSEWHEEL:
        if (!keyboard && event.wheel.windowID == windowId)
        {
            const std::int64_t notches =
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            motionZ += notches * wheelCountsPerNotch;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        // SDL's state is its own again from here, even if a press follows in the same pump.
        if (event.button.button >= 1 && event.button.button <= 31)
        {
            releasesForSdl &= ~Uint32(SDL_BUTTON(event.button.button));
        }
        break;
    default:
        break;
    }
}

bool SdlDevice::TakePointer()
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    pointerTriedAt = SDL_GetTicks();
    pointerPending = !SDL_GetWindowGrab(window) && !XPointerFree(window);
    if (pointerPending)
    {
        return true;
    }
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0)
    {
        return false;
    }
    relativeMode = true;
    // Switching relative mode on leaves SDL without a pointer position, so a warping SDL would
    // drop the first motion; placing the pointer at the centre, where SDL put it, gives it one
    // without moving anything.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_WarpMouseInWindow(window, width / 2, height / 2);
    return true;
}

bool SdlDevice::WindowHasFocus() const
{
    SDL_Window* focus = SDL_GetKeyboardFocus();
    return focus && SDL_GetWindowID(focus) == windowId;
}

void SdlDevice::Lose()
{
    Drop();
    lossPending = true;
}

void SdlDevice::Drop()
{
    if (relativeMode)
    {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        relativeMode = false;
    }
    pointerPending = false;
    acquired = false;
    keysHeldByX.clear();
    buttonsFromX = 0;
    releasesForSdl = 0;
}

void SdlDevice::NoteHeldAcrossFocus()
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (keyboard)
    {
        keysHeldByX.clear();
        unsigned char keymap[32];
        if (!XReadKeymap(window, keymap))
        {
            return;
        }
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        for (int keycode = 0; keycode < 256; ++keycode)
        {
            if (XKeymapHolds(keymap, keycode))
            {
                const SDL_Scancode scancode = XScancodeOf(window, keycode);
                if (scancode != SDL_SCANCODE_UNKNOWN && scancode < count && !keys[scancode])
                {
                    keysHeldByX.push_back({keycode, scancode});
                }
            }
        }
        return;
    }
    Uint32 xButtons = 0;
    if (!XReadButtons(window, &xButtons))
    {
        buttonsFromX = 0;
        return;
    }
    SettleButtons(window, xButtons, SDL_GetMouseState(nullptr, nullptr), xReportedButtons);
}

void SdlDevice::SettleButtons(SDL_Window* window, Uint32 xButtons, Uint32 sdlButtons, Uint32 among)
{
    const Uint32 missedReleases = sdlButtons & ~xButtons & among & ~releasesForSdl;
    if (missedReleases != 0 && XPutBackReleases(window, missedReleases))
    {
        releasesForSdl |= missedReleases;
    }
    buttonsFromX = (xButtons ^ sdlButtons) & among & ~releasesForSdl;
}

void SdlDevice::ForgetKeysLetGo(const Uint8* sdlKeys)
{
    unsigned char keymap[32];
    if (!XReadKeymap(SDL_GetWindowFromID(windowId), keymap))
    {
        keysHeldByX.clear();
        return;
    }
    for (std::size_t i = 0; i < keysHeldByX.size();)
    {
        const HeldKey& held = keysHeldByX[i];
        if (sdlKeys[held.scancode] || !XKeymapHolds(keymap, held.keycode))
        {
            keysHeldByX.erase(keysHeldByX.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
}

void SdlDevice::ReadKeyboard(BYTE* state)
{
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (!keysHeldByX.empty())
    {
        ForgetKeysLetGo(keys);
    }
    std::memset(state, 0, 256);
    for (const KeyMapping& mapping : keyMappings)
    {
        bool held = mapping.scancode < count && keys[mapping.scancode];
        for (const HeldKey& byX : keysHeldByX)
        {
            held = held || byX.scancode == mapping.scancode;
        }
        if (held)
        {
            state[mapping.code] = 0x80;
        }
    }
}

void SdlDevice::ReadMouse(DIMOUSESTATE2* state)
{
    if (pointerPending &&
        SDL_TICKS_PASSED(SDL_GetTicks(), pointerTriedAt + pointerRetryMilliseconds))
    {
        // A refusal now leaves the mouse as it is, acquired and unconfined.
        TakePointer();
    }
    state->lX = ClampToLong(motionX);
    state->lY = ClampToLong(motionY);
    state->lZ = ClampToLong(motionZ);
    motionX = motionY = motionZ = 0;
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    releasesForSdl &= buttons;
    Uint32 xButtons = 0;
    if (buttonsFromX != 0)
    {
        SDL_Window* window = SDL_GetWindowFromID(windowId);
        if (XReadButtons(window, &xButtons))
        {
            SettleButtons(window, xButtons, buttons, buttonsFromX);
        }
        else
        {
            buttonsFromX = 0;
        }
    }
    buttons = (buttons & ~releasesForSdl & ~buttonsFromX) | (xButtons & buttonsFromX);
    for (int i = 0; i < 8; ++i)
    {
        state->rgbButtons[i] = (buttons & SDL_BUTTON(sdlButtonOfDeviceButton[i])) ? 0x80 : 0;
    }
}

} // namespace

HRESULT CreateSdlDirectInput(IDirectInput8W** created)
{
    *created = nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        return E_FAIL;
    }
    *created = new SdlInput();
    return DI_OK;
}
