// What the window framework asks of the X server behind SDL directly about its one window: the
// window's real geometry and full-screen state and the events that report them, whether a window
// manager runs, and, while none runs, that nobody else sizes the window beyond what the device
// draws. Everything here acts on the followed window and does nothing while there is none.
#pragma once

#include <SDL.h>

namespace dxut
{

// From now on the window's client size and full-screen state are the ones that X itself reports,
// through the window's events as SDL reads them and every XClientArea. While no window manager
// runs, the framework takes other programs' resizes of the window and carries them out no larger
// than the largest size set. The window is made a main window, transient for no other. Call once
// the window is made, before it is shown.
void FollowWindow(SDL_Window* window);
// Ends following before the window goes.
void StopFollowingWindow();

// The client area as the X server has it now, after every request made so far: its top left on
// the root window and its size. False when it cannot be read.
bool XClientArea(SDL_Rect* area);
// The client size X reported last; false while no window is followed.
bool ReportedSize(int* width, int* height);
// Whether the window's full-screen state holds, as X reported it last.
bool ReportedFullScreen();
// True when the window's place, size or full-screen state may have changed since the last call.
bool WindowChanged();
// Once another program destroyed the window, makes SDL count it hidden, so that hiding or
// destroying it waits for nothing from the server.
void ForgetDestroyedWindow(SDL_Window* window);
// Tells the next WindowChanged that the display's place or size may have changed.
void NoteDisplayChanged();
// True once another program destroyed the window: nothing may be drawn into it or asked of it.
bool WindowDestroyed();

// True while a window manager runs: some client holds SubstructureRedirect on the root window,
// whether it frames its windows or leaves them children of the root. One round trip.
bool WindowManagerRuns();
// Asks the window manager to add or remove the window's full-screen state and returns at once;
// the manager's answer, if any, comes as the window's new state and size.
void RequestFullScreenState(bool fullScreen);
// Writes the window's full-screen state itself, as only a program whose window no manager runs
// may: a manager that comes later takes the window on in that state.
void SetFullScreenState(bool fullScreen);

// Tells window managers the largest client area the window may have, leaving its size as it is;
// other programs' resizes are kept within it too.
void SetLargestSize(int width, int height);
// Maps the window above the others and returns without waiting for a window manager to show it.
// With none, the server shows it at once and it takes the keyboard focus.
void ShowWindow();
// Until the window has been shown or a manager has taken it on, maps it again about once a
// second, tracing once that it is not shown yet; a manager that has just started may have dropped
// the request. Never maps a window once shown, so one minimised or withdrawn stays so. Call once a
// frame; it asks the server nothing between its tries.
void KeepAskingToShow();
// After the window lost the focus or was unmapped, takes the focus when no manager runs, the
// window is shown and nobody holds the focus, as when a manager that held it ended. Call once a
// frame; it asks the server nothing unless such an event came.
void TakeFocusLeftToNobody();
// Asks for a new client size and returns at once; a window manager may decide otherwise.
void ResizeWindow(int width, int height);
// Puts the client area at area, above the other windows, and gets the area X has then. Carried
// out as asked only while no window manager runs; with one it is the manager's to decide.
bool PlaceWindow(const SDL_Rect& area, SDL_Rect* real);

// From now on an X error on any of the process's connections is traced with its request and
// survived, instead of ending the process; those that name the followed window once it is gone
// are expected, and traced once. Call once the display is open.
void SurviveXErrors();

} // namespace dxut
