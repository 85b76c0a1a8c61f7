// What the window framework asks the X server behind SDL directly: where a window really is,
// whether a window manager will put a window into full screen, and that nobody else sizes it.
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

// Keeps the window within maxWidth by maxHeight. While no window manager holds it, only this
// program changes its size: another program's change comes to it as a request, carried out while
// SDL reads the display, no larger than that. A window manager is trusted to keep to the size
// hints.
void KeepWindowSizeWithin(SDL_Window* window, int maxWidth, int maxHeight);
// True while only this program changes the window's size.
bool WindowSizeKept();
// Ends that before the window goes.
void StopKeepingWindowSize();

} // namespace dxut
