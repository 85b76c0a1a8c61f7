// The X display connection and window behind an SDL window, for the platform layers that ask the
// X server directly what SDL does not tell.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace x11
{

// SDL's own connection and the window's X id; false when no X window is behind it.
inline bool WindowOf(SDL_Window* window, Display** display, Window* xWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        return false;
    }
    *display = info.info.x11.display;
    *xWindow = info.info.x11.window;
    return true;
}

} // namespace x11
