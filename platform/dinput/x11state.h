// The X server's own record of held keys and pointer buttons, for SDL windows on X: what the
// input layer trusts where SDL forgot what was held across a focus change, and the releases SDL
// missed, handed back to it.
#pragma once

#include <SDL.h>

// X's held keys now: bit k of keymap (32 bytes) set while X keycode k is held. False when the
// window is not on X.
bool XReadKeymap(SDL_Window* window, unsigned char keymap[32]);

inline bool XKeymapHolds(const unsigned char keymap[32], int keycode)
{
    return (keymap[keycode / 8] & (1 << (keycode % 8))) != 0;
}

// The SDL scancode that SDL's keymap gives the key with X keycode keycode in the keyboard's
// current layout; SDL_SCANCODE_UNKNOWN for modifiers, which SDL itself catches up on, and for
// keys it cannot name.
SDL_Scancode XScancodeOf(SDL_Window* window, int keycode);

// X's held pointer buttons as an SDL button mask; X reports only left, middle and right. False
// when the window is not on X.
bool XReadButtons(SDL_Window* window, Uint32* buttons);

// Puts a release of each of the SDL buttons given (among those XReadButtons reports) at the head
// of the window's X event queue, so that SDL's next pump lets them go as if X had sent it. Nothing
// goes to the server. False when the window is not on X.
bool XPutBackReleases(SDL_Window* window, Uint32 buttons);

// True when the pointer could be grabbed for the window now, found by grabbing it and letting go
// at once: one round trip, no waiting. Call only while SDL holds no grab of its own that must
// last (it grabs again when relative mode goes on). True when the window is not on X.
bool XPointerFree(SDL_Window* window);

// The SDL buttons that XReadButtons can report.
const Uint32 xReportedButtons = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK;
