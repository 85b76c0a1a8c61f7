// The keyboard and mouse input layer: the DirectInput 8 calls, types and constants the input
// service is written against, implemented on SDL2 on the window that the window layer made.
#pragma once

#include "platform/win32/windows.h"

#include <cstring>

#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0800
#endif

struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b)
{
    return !(a == b);
}
typedef const GUID& REFGUID;
typedef GUID IID;
typedef const IID& REFIID;

extern const IID IID_IDirectInput8W;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;

// Results. Success is any value that is not negative.
#define DI_OK S_OK
#define DI_NOEFFECT S_FALSE
#define DIERR_INPUTLOST ((HRESULT)0x8007001E)
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000C)
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_OTHERAPPHASPRIO ((HRESULT)0x80070005)
#define DIERR_ACQUIRED ((HRESULT)0x800700AA)
#define DIERR_DEVICENOTREG ((HRESULT)0x80040154)
#define DIERR_UNSUPPORTED ((HRESULT)0x80004001)

// Cooperative levels: exactly one of the first pair and one of the second.
#define DISCL_EXCLUSIVE 0x00000001
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008

// What a device's immediate state looks like; only the two formats below exist.
struct DIDATAFORMAT
{
    DWORD dwSize;     // of this structure
    DWORD dwFlags;    // unused
    DWORD dwDataSize; // bytes that GetDeviceState fills
};
typedef const DIDATAFORMAT* LPCDIDATAFORMAT;

// 256 bytes, one per key code, bit 7 set while the key is held.
extern const DIDATAFORMAT c_dfDIKeyboard;
// A DIMOUSESTATE2 with relative axes.
extern const DIDATAFORMAT c_dfDIMouse2;

// The mouse's immediate state: counts moved since the previous read (x right, y towards the
// user, z the wheel away from the user, 120 per notch) and one byte per button, bit 7 set while
// held (0 left, 1 right, 2 middle, 3 and 4 the side buttons).
struct DIMOUSESTATE2
{
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[8];
};
static_assert(sizeof(DIMOUSESTATE2) == 20, "the mouse state is 20 bytes");

// One input device. Devices are read only while acquired; a foreground device can be acquired
// only while its window has the keyboard focus and is lost when the focus goes: from then on reads
// fail with DIERR_INPUTLOST until the next Acquire or Unacquire.
// The state read is SDL's as of the last event pump (the window loop pumps once per frame).
class IDirectInputDevice8W
{
public:
    // Drops one reference; the last frees the device, unacquiring it first.
    virtual DWORD Release() = 0;
    // c_dfDIKeyboard for the keyboard, c_dfDIMouse2 for the mouse; not while acquired.
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT format) = 0;
    // The window the device serves and the DISCL_ flags; not while acquired. Supported: a
    // foreground keyboard that is not exclusive, a foreground mouse either way (exclusive hides
    // the cursor and grabs the pointer while acquired).
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // DI_NOEFFECT when held already; DIERR_OTHERAPPHASPRIO while the window lacks the focus.
    virtual HRESULT Acquire() = 0;
    // DI_NOEFFECT when not held.
    virtual HRESULT Unacquire() = 0;
    // Fills size bytes (the data format's size) with the immediate state; a mouse read also
    // restarts the motion counts.
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;

protected:
    virtual ~IDirectInputDevice8W() {}
};

// The input object that makes the system devices.
class IDirectInput8W
{
public:
    // Drops one reference; the last frees the object. Devices keep it alive.
    virtual DWORD Release() = 0;
    // GUID_SysKeyboard or GUID_SysMouse; outer must be null. The new device has one reference.
    virtual HRESULT CreateDevice(REFGUID device, IDirectInputDevice8W** created, void* outer) = 0;

protected:
    virtual ~IDirectInput8W() {}
};

typedef IDirectInput8W IDirectInput8;
typedef IDirectInputDevice8W IDirectInputDevice8;

// Makes the input object: instance not null, version 0x0800, IID_IDirectInput8W, outer null.
// Stores the object (one reference) through created, or null on failure.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** created,
                           void* outer);

// Key codes.
#define DIK_ESCAPE 0x01
#define DIK_1 0x02
#define DIK_2 0x03
#define DIK_3 0x04
#define DIK_4 0x05
#define DIK_5 0x06
#define DIK_6 0x07
#define DIK_7 0x08
#define DIK_8 0x09
#define DIK_9 0x0A
#define DIK_0 0x0B
#define DIK_MINUS 0x0C
#define DIK_EQUALS 0x0D
#define DIK_BACK 0x0E
#define DIK_TAB 0x0F
#define DIK_Q 0x10
#define DIK_W 0x11
#define DIK_E 0x12
#define DIK_R 0x13
#define DIK_T 0x14
#define DIK_Y 0x15
#define DIK_U 0x16
#define DIK_I 0x17
#define DIK_O 0x18
#define DIK_P 0x19
#define DIK_LBRACKET 0x1A
#define DIK_RBRACKET 0x1B
#define DIK_RETURN 0x1C
#define DIK_LCONTROL 0x1D
#define DIK_A 0x1E
#define DIK_S 0x1F
#define DIK_D 0x20
#define DIK_F 0x21
#define DIK_G 0x22
#define DIK_H 0x23
#define DIK_J 0x24
#define DIK_K 0x25
#define DIK_L 0x26
#define DIK_SEMICOLON 0x27
#define DIK_APOSTROPHE 0x28
#define DIK_GRAVE 0x29
#define DIK_LSHIFT 0x2A
#define DIK_BACKSLASH 0x2B
#define DIK_Z 0x2C
#define DIK_X 0x2D
#define DIK_C 0x2E
#define DIK_V 0x2F
#define DIK_B 0x30
#define DIK_N 0x31
#define DIK_M 0x32
#define DIK_COMMA 0x33
#define DIK_PERIOD 0x34
#define DIK_SLASH 0x35
#define DIK_RSHIFT 0x36
#define DIK_MULTIPLY 0x37
#define DIK_LMENU 0x38
#define DIK_SPACE 0x39
#define DIK_CAPITAL 0x3A
#define DIK_F1 0x3B
#define DIK_F2 0x3C
#define DIK_F3 0x3D
#define DIK_F4 0x3E
#define DIK_F5 0x3F
#define DIK_F6 0x40
#define DIK_F7 0x41
#define DIK_F8 0x42
#define DIK_F9 0x43
#define DIK_F10 0x44
#define DIK_NUMLOCK 0x45
#define DIK_SCROLL 0x46
#define DIK_NUMPAD7 0x47
#define DIK_NUMPAD8 0x48
#define DIK_NUMPAD9 0x49
#define DIK_SUBTRACT 0x4A
#define DIK_NUMPAD4 0x4B
#define DIK_NUMPAD5 0x4C
#define DIK_NUMPAD6 0x4D
#define DIK_ADD 0x4E
#define DIK_NUMPAD1 0x4F
#define DIK_NUMPAD2 0x50
#define DIK_NUMPAD3 0x51
#define DIK_NUMPAD0 0x52
#define DIK_DECIMAL 0x53
#define DIK_OEM_102 0x56
#define DIK_F11 0x57
#define DIK_F12 0x58
#define DIK_F13 0x64
#define DIK_F14 0x65
#define DIK_F15 0x66
#define DIK_KANA 0x70
#define DIK_ABNT_C1 0x73
#define DIK_CONVERT 0x79
#define DIK_NOCONVERT 0x7B
#define DIK_YEN 0x7D
#define DIK_ABNT_C2 0x7E
#define DIK_NUMPADEQUALS 0x8D
#define DIK_PREVTRACK 0x90
#define DIK_AT 0x91
#define DIK_COLON 0x92
#define DIK_UNDERLINE 0x93
#define DIK_KANJI 0x94
#define DIK_STOP 0x95
#define DIK_AX 0x96
#define DIK_UNLABELED 0x97
#define DIK_NEXTTRACK 0x99
#define DIK_NUMPADENTER 0x9C
#define DIK_RCONTROL 0x9D
#define DIK_MUTE 0xA0
#define DIK_CALCULATOR 0xA1
#define DIK_PLAYPAUSE 0xA2
#define DIK_MEDIASTOP 0xA4
#define DIK_VOLUMEDOWN 0xAE
#define DIK_VOLUMEUP 0xB0
#define DIK_WEBHOME 0xB2
#define DIK_NUMPADCOMMA 0xB3
#define DIK_DIVIDE 0xB5
#define DIK_SYSRQ 0xB7
#define DIK_RMENU 0xB8
#define DIK_PAUSE 0xC5
#define DIK_HOME 0xC7
#define DIK_UP 0xC8
#define DIK_PRIOR 0xC9
#define DIK_LEFT 0xCB
#define DIK_RIGHT 0xCD
#define DIK_END 0xCF
#define DIK_DOWN 0xD0
#define DIK_NEXT 0xD1
#define DIK_INSERT 0xD2
#define DIK_DELETE 0xD3
#define DIK_LWIN 0xDB
#define DIK_RWIN 0xDC
#define DIK_APPS 0xDD
#define DIK_POWER 0xDE
#define DIK_SLEEP 0xDF
#define DIK_WAKE 0xE3
#define DIK_WEBSEARCH 0xE5
#define DIK_WEBFAVORITES 0xE6
#define DIK_WEBREFRESH 0xE7
#define DIK_WEBSTOP 0xE8
#define DIK_WEBFORWARD 0xE9
#define DIK_WEBBACK 0xEA
#define DIK_MYCOMPUTER 0xEB
#define DIK_MAIL 0xEC
#define DIK_MEDIASELECT 0xED
