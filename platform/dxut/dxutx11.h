// What the window framework asks the X server behind SDL directly: where a window really is, and
// whether a window manager will put a window into full screen.
#pragma once

#include <SDL.h>

namespace dxut
{

// The window's client area as the X server has it now, after every request made so far: its top
// left on the root window and its size. False when no X window is behind it.
bool XClientArea(SDL_Window* window, SDL_Rect* area);

// True when a window manager runs that offers the full-screen window state; without one, a
// request for that state goes unanswered.
bool WindowManagerOffersFullScreen(SDL_Window* window);

} // namespace dxut
