// What the window framework asks of the X server behind SDL directly: the window's real geometry
// and the events that report it, whether a window manager runs and what it offers, and, with none,
// that nobody else sizes the window beyond what the device draws.
#pragma once

#include <SDL.h>

namespace dxut
{

// The window's client area as the X server has it now, after every request made so far: its top
// left on the root window and its size. False when no X window is behind it.
bool XClientArea(SDL_Window* window, SDL_Rect* area);

// True while a window manager runs: some client holds SubstructureRedirect on the root window,
// whether it frames its windows or leaves them children of the root.
bool WindowManagerRuns(SDL_Window* window);
// True when the running manager claims the full-screen window state by the desktop standard's
// properties.
bool WindowManagerOffersFullScreen(SDL_Window* window);
// Asks the window manager to add or remove the window's full-screen state and returns at once;
// its answer comes as the window's new size.
void RequestFullScreenState(SDL_Window* window, bool fullScreen);

// Makes the window a main window, transient for no other: call before it is first shown.
void MakeMainWindow(SDL_Window* window);
// Tells window managers the largest client area the window may have, leaving its size as it is.
void SetLargestSize(SDL_Window* window, int width, int height);
// Puts the client area at area, above the other windows, and gets the area X has then. Carried
// out as asked only while no window manager runs; with one it is the manager's to decide.
bool PlaceWindow(SDL_Window* window, const SDL_Rect& area, SDL_Rect* real);

// From now on the window's client size is the one that X itself reports: its own configure
// events as SDL reads them, and every XClientArea. While no window manager runs, only this program
// sizes the window: another program's resize comes to it as a request, carried out no larger than
// maxWidth by maxHeight. Once a manager runs, its resizes reach the window directly. Call once the
// device's limits are known.
void FollowWindow(SDL_Window* window, int maxWidth, int maxHeight);
// The client size X reported last; false while no window is followed.
bool ReportedSize(int* width, int* height);
// Ends following before the window goes.
void StopFollowingWindow();

} // namespace dxut
