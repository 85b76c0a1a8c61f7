// The X server's own record of held keys and pointer buttons, and whether the pointer is free,
// asked on SDL's own connection. None of the requests here can fail with an X error, so nothing
// reaches SDL's error handler.
#include "platform/dinput/x11state.h"

#include "platform/x11/sdlwindow.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace
{

// Keys that type no character: SDL names them by keysym, as here. Modifiers are left out.
struct KeysymMapping
{
    KeySym keysym;
    SDL_Scancode scancode;
};

// Searched in order by XScancodeOf, and a keysym found here is used as is. Keypad keys map to the
// same scancode whether NumLock gives the digit or the navigation keysym, so XK_KP_Home and
// XK_KP_7 both give SDL_SCANCODE_KP_7. Keysyms missing from the table, modifiers among them, come
// out as SDL_SCANCODE_UNKNOWN.
const KeysymMapping functionKeys[] = {
    {XK_BackSpace, SDL_SCANCODE_BACKSPACE},
    {XK_Tab, SDL_SCANCODE_TAB},
    {XK_Return, SDL_SCANCODE_RETURN},
    {XK_Pause, SDL_SCANCODE_PAUSE},
    {XK_Scroll_Lock, SDL_SCANCODE_SCROLLLOCK},
    {XK_Sys_Req, SDL_SCANCODE_SYSREQ},
    {XK_Escape, SDL_SCANCODE_ESCAPE},
    {XK_Delete, SDL_SCANCODE_DELETE},
    {XK_Home, SDL_SCANCODE_HOME},
    {XK_Left, SDL_SCANCODE_LEFT},
    {XK_Up, SDL_SCANCODE_UP},
    {XK_Right, SDL_SCANCODE_RIGHT},
    {XK_Down, SDL_SCANCODE_DOWN},
    {XK_Prior, SDL_SCANCODE_PAGEUP},
    {XK_Next, SDL_SCANCODE_PAGEDOWN},
    {XK_End, SDL_SCANCODE_END},
    {XK_Print, SDL_SCANCODE_PRINTSCREEN},
    {XK_Insert, SDL_SCANCODE_INSERT},
    {XK_Menu, SDL_SCANCODE_APPLICATION},
    {XK_Num_Lock, SDL_SCANCODE_NUMLOCKCLEAR},
    {XK_Caps_Lock, SDL_SCANCODE_CAPSLOCK},
    {XK_KP_Enter, SDL_SCANCODE_KP_ENTER},
    {XK_KP_Home, SDL_SCANCODE_KP_7},
    {XK_KP_Up, SDL_SCANCODE_KP_8},
    {XK_KP_Prior, SDL_SCANCODE_KP_9},
    {XK_KP_Left, SDL_SCANCODE_KP_4},
    {XK_KP_Begin, SDL_SCANCODE_KP_5},
    {XK_KP_Right, SDL_SCANCODE_KP_6},
    {XK_KP_End, SDL_SCANCODE_KP_1},
    {XK_KP_Down, SDL_SCANCODE_KP_2},
    {XK_KP_Next, SDL_SCANCODE_KP_3},
    {XK_KP_Insert, SDL_SCANCODE_KP_0},
    {XK_KP_Delete, SDL_SCANCODE_KP_PERIOD},
    {XK_KP_0, SDL_SCANCODE_KP_0},
    {XK_KP_1, SDL_SCANCODE_KP_1},
    {XK_KP_2, SDL_SCANCODE_KP_2},
    {XK_KP_3, SDL_SCANCODE_KP_3},
    {XK_KP_4, SDL_SCANCODE_KP_4},
    {XK_KP_5, SDL_SCANCODE_KP_5},
    {XK_KP_6, SDL_SCANCODE_KP_6},
    {XK_KP_7, SDL_SCANCODE_KP_7},
    {XK_KP_8, SDL_SCANCODE_KP_8},
    {XK_KP_9, SDL_SCANCODE_KP_9},
    {XK_KP_Decimal, SDL_SCANCODE_KP_PERIOD},
    {XK_KP_Separator, SDL_SCANCODE_KP_COMMA},
    {XK_KP_Equal, SDL_SCANCODE_KP_EQUALS},
    {XK_KP_Multiply, SDL_SCANCODE_KP_MULTIPLY},
    {XK_KP_Add, SDL_SCANCODE_KP_PLUS},
    {XK_KP_Subtract, SDL_SCANCODE_KP_MINUS},
    {XK_KP_Divide, SDL_SCANCODE_KP_DIVIDE},
    {XK_F1, SDL_SCANCODE_F1},
    {XK_F2, SDL_SCANCODE_F2},
    {XK_F3, SDL_SCANCODE_F3},
    {XK_F4, SDL_SCANCODE_F4},
    {XK_F5, SDL_SCANCODE_F5},
    {XK_F6, SDL_SCANCODE_F6},
    {XK_F7, SDL_SCANCODE_F7},
    {XK_F8, SDL_SCANCODE_F8},
    {XK_F9, SDL_SCANCODE_F9},
    {XK_F10, SDL_SCANCODE_F10},
    {XK_F11, SDL_SCANCODE_F11},
    {XK_F12, SDL_SCANCODE_F12},
    {XK_F13, SDL_SCANCODE_F13},
    {XK_F14, SDL_SCANCODE_F14},
    {XK_F15, SDL_SCANCODE_F15},
};

// Null whenever x11::WindowOf cannot place the window on an X display; the X window it also
// reports is not needed here.
Display* DisplayOf(SDL_Window* window)
{
    Display* display = nullptr;
    Window xWindow = 0;
    return x11::WindowOf(window, &display, &xWindow) ? display : nullptr;
}

// X's button number and state mask of each SDL button that X reports.
struct ButtonMapping
{
    Uint32 sdlMask;
    unsigned int button;
    unsigned int mask;
};

// Read in full by both XReadButtons and XPutBackReleases. A button missing from this list is
// neither reported nor released.
const ButtonMapping buttonMappings[] = {
    {SDL_BUTTON_LMASK, Button1, Button1Mask},
    {SDL_BUTTON_MMASK, Button2, Button2Mask},
    {SDL_BUTTON_RMASK, Button3, Button3Mask},
};

// X keysyms with the top byte 0x01 carry a Unicode code point in the low bits, so masking the top
// byte alone tells them apart from the legacy keysym ranges.
bool IsUnicodeKeysym(KeySym keysym)
{
    return (keysym & 0xff000000) == 0x01000000;
}

} // namespace

bool XReadKeymap(SDL_Window* window, unsigned char keymap[32])
{
    Display* display = DisplayOf(window);
    if (display == nullptr)
    {
        return false;
    }
    // XQueryKeymap fills 256 bits, one per keycode. The bytes are copied into the caller's
    // unsigned array so that XKeymapHolds tests bits on unsigned values.
    char keys[32];
    XQueryKeymap(display, keys);
    for (int i = 0; i < 32; ++i)
    {
        keymap[i] = static_cast<unsigned char>(keys[i]);
    }
    return true;
}

SDL_Scancode XScancodeOf(SDL_Window* window, int keycode)
{
    Display* display = DisplayOf(window);
    // KeyCode holds 0 to 255, so a keycode outside that range would wrap in the casts below; such
    // a keycode gets UNKNOWN instead.
    if (display == nullptr || keycode < 0 || keycode > 255)
    {
        return SDL_SCANCODE_UNKNOWN;
    }
    // The unshifted symbol in the current group, as SDL reads it to build its keymap; a key with
    // fewer groups wraps, as X does, which for one group is its first.
    XkbStateRec state = {};
    // If the Xkb state cannot be read, group 0 is used.
    const int group = XkbGetState(display, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), group, 0);
    // When the current group gives no symbol, the first group is tried before giving up.
    if (keysym == NoSymbol && group != 0)
    {
        keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
    }
    if (keysym == NoSymbol)
    {
        return SDL_SCANCODE_UNKNOWN;
    }
    // A key that types a character has that character as its SDL key code; SDL's keymap then
    // tells where the layout put it.
    if (keysym < 0xff00 || IsUnicodeKeysym(keysym))
    {
        // Zero means the keysym has no character, and the result is then UNKNOWN. For example,
        // keysym 0x61 gives 'a', and the answer is whichever scancode SDL's keymap currently
        // assigns to 'a'.
        const Uint32 character = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
        return character != 0 ? SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(character))
                              : SDL_SCANCODE_UNKNOWN;
    }
    // A linear scan of the fixed table; the first matching entry decides.
    for (const KeysymMapping& mapping : functionKeys)
    {
        if (mapping.keysym == keysym)
        {
            return mapping.scancode;
        }
    }
    return SDL_SCANCODE_UNKNOWN;
}

bool XReadButtons(SDL_Window* window, Uint32* buttons)
{
    Display* display = DisplayOf(window);
    if (display == nullptr)
    {
        return false;
    }
    Window root = 0;
    Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                  &mask);
    *buttons = 0;
    // Each X mask bit found sets its SDL bit, so Button1Mask|Button3Mask gives
    // SDL_BUTTON_LMASK|SDL_BUTTON_RMASK.
    for (const ButtonMapping& mapping : buttonMappings)
    {
        *buttons |= (mask & mapping.mask) ? mapping.sdlMask : 0;
    }
    return true;
}

bool XPointerFree(SDL_Window* window)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11::WindowOf(window, &display, &xWindow))
    {
        // A window that is not on X meets no X grab, so it counts as free.
        return true;
    }
    // With an event mask of 0, no confine window and no cursor, the grab changes nothing while it
    // lasts. Any result other than GrabSuccess, such as another client holding a grab, means the
    // pointer is not free.
    const int result = XGrabPointer(display, xWindow, False, 0, GrabModeAsync, GrabModeAsync, None,
                                    None, CurrentTime);
    if (result == GrabSuccess)
    {
        // Let go only after a grab of our own succeeded, so a grab held by someone else is left
        // alone.
        XUngrabPointer(display, CurrentTime);
    }
    return result == GrabSuccess;
}

bool XPutBackReleases(SDL_Window* window, Uint32 buttons)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11::WindowOf(window, &display, &xWindow))
    {
        return false;
    }
    // Bits in buttons that buttonMappings does not list are skipped.
    for (const ButtonMapping& mapping : buttonMappings)
    {
        if ((buttons & mapping.sdlMask) == 0)
        {
            continue;
        }
        XEvent event = {};
        event.xbutton.type = ButtonRelease;
        // The serial is the latest one Xlib knows the server has processed.
        event.xbutton.serial = LastKnownRequestProcessed(display);
        // Marks the event as one that was sent rather than generated by the server.
        event.xbutton.send_event = True;
        event.xbutton.display = display;
        event.xbutton.window = xWindow;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.time = CurrentTime;
        // The state mask keeps the button's own bit, since X reports state from just before the
        // event, when the button was still down.
        event.xbutton.state = mapping.mask;
        event.xbutton.button = mapping.button;
        event.xbutton.same_screen = True;
        // Each event is put at the head of the queue, ahead of those put back earlier. Given left
        // and right, the right release is therefore read first.
        XPutBackEvent(display, &event);
    }
    return true;
}
