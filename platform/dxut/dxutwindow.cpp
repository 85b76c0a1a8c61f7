// The window framework's window on SDL2: the window and its GL attributes, windowed and full-screen
// modes, and SDL's events turned into the window messages the program sees.
#include "platform/dxut/dxut.h"

#include "platform/dxut/dxutinternal.h"

#include <SDL.h>

#include <cstdint>
#include <string>

namespace dxut
{

HWND WindowHandle()
{
    if (g.window == nullptr)
    {
        return nullptr;
    }
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(SDL_GetWindowID(g.window)));
}

// Full screen covers the desktop without changing the display mode; the windowed size is
// remembered for the way back.
void ApplyWindowMode(D3DPRESENT_PARAMETERS* pp)
{
    bool fullScreen = (SDL_GetWindowFlags(g.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (pp->Windowed)
    {
        if (fullScreen)
        {
            SDL_SetWindowFullscreen(g.window, 0);
            SDL_SetWindowGrab(g.window, SDL_FALSE);
            if (!g.showCursorWhenFullScreen)
            {
                SDL_ShowCursor(SDL_ENABLE);
            }
            g.pausedInactive = false;
            UpdatePause();
        }
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(g.window, &width, &height);
        if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0)
        {
            pp->BackBufferWidth = static_cast<UINT>(width);
            pp->BackBufferHeight = static_cast<UINT>(height);
        }
        else if (width != static_cast<int>(pp->BackBufferWidth) ||
                 height != static_cast<int>(pp->BackBufferHeight))
        {
            SDL_SetWindowSize(g.window, static_cast<int>(pp->BackBufferWidth),
                              static_cast<int>(pp->BackBufferHeight));
        }
        g.windowedWidth = static_cast<int>(pp->BackBufferWidth);
        g.windowedHeight = static_cast<int>(pp->BackBufferHeight);
        return;
    }
    SDL_DisplayMode mode = {};
    int display = SDL_GetWindowDisplayIndex(g.window);
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0)
    {
        pp->BackBufferWidth = static_cast<UINT>(mode.w);
        pp->BackBufferHeight = static_cast<UINT>(mode.h);
    }
    if (!fullScreen && SDL_SetWindowFullscreen(g.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    {
        TraceSdl(__LINE__, "DXUT: full screen refused");
    }
    if (!g.showCursorWhenFullScreen)
    {
        SDL_ShowCursor(SDL_DISABLE);
    }
    SDL_SetWindowGrab(g.window, g.clipCursorWhenFullScreen ? SDL_TRUE : SDL_FALSE);
}

} // namespace dxut

using namespace dxut;

namespace
{

// Gives a message to the program's callback first; true when the framework handles it as well.
bool Deliver(UINT message, WPARAM wParam, LPARAM lParam)
{
    bool noFurtherProcessing = false;
    if (g.msgProc)
    {
        g.msgProc(WindowHandle(), message, wParam, lParam, &noFurtherProcessing);
    }
    return !noFurtherProcessing;
}

void Activate(bool active)
{
    if (g.active == active)
    {
        return;
    }
    g.active = active;
    if (Deliver(WM_ACTIVATE, MAKEWPARAM(active ? WA_ACTIVE : WA_INACTIVE, g.minimised ? 1 : 0), 0))
    {
        g.pausedInactive = !active && g.device != nullptr && !g.settings.pp.Windowed;
        UpdatePause();
    }
}

void HandleWindowEvent(const SDL_WindowEvent& event)
{
    if (g.window == nullptr || event.windowID != SDL_GetWindowID(g.window))
    {
        return;
    }
    switch (event.event)
    {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Activate(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Activate(false);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!g.minimised)
        {
            // Windows tells a window that goes down to the task bar it is inactive and minimised.
            g.minimised = true;
            Activate(false);
            if (Deliver(WM_SIZE, SIZE_MINIMIZED, 0))
            {
                g.pausedMinimised = true;
                UpdatePause();
            }
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        if (g.minimised)
        {
            g.minimised = false;
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(g.window, &width, &height);
            if (Deliver(WM_SIZE,
                        event.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                        MAKELPARAM(width, height)))
            {
                g.pausedMinimised = false;
                UpdatePause();
                ResizeBackBuffer(width, height);
            }
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!g.minimised)
        {
            // The size the window has now: a queued event may be older than the last mode change.
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(g.window, &width, &height);
            if (Deliver(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height)))
            {
                ResizeBackBuffer(width, height);
            }
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        if (Deliver(WM_PAINT, 0, 0) && g.renderingPaused)
        {
            RenderFrameAlone();
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        if (Deliver(WM_CLOSE, 0, 0))
        {
            g.quit = true;
        }
        break;
    default:
        break;
    }
}

} // namespace

void dxut::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0 &&
            event.key.repeat == 0)
        {
            // Bit 29 of a key message's lParam: Alt is held.
            if (Deliver(WM_SYSKEYDOWN, VK_RETURN, static_cast<LPARAM>(1) << 29) && g.handleAltEnter)
            {
                DXUTToggleFullScreen();
            }
        }
        break;
    case SDL_QUIT:
        // Only a signal gets here (the last window's close is handled as WM_CLOSE above).
        g.quit = true;
        break;
    default:
        break;
    }
}

void dxut::GetDrawableSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (g.window != nullptr)
    {
        SDL_GL_GetDrawableSize(g.window, width, height);
    }
}

void DXUTSetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen)
{
    g.showCursorWhenFullScreen = showCursorWhenFullScreen;
    g.clipCursorWhenFullScreen = clipCursorWhenFullScreen;
}

HRESULT DXUTCreateWindow(const wchar_t* title, HINSTANCE instance, HICON, HMENU, int x, int y)
{
    if (g.window != nullptr)
    {
        return S_OK;
    }
    SetExitHandler();
    g.instance = instance;
    // Closing the window is the program's end; SDL must not turn it into a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The window needs an X display. Left to choose, SDL would fall back without one to a
    // window nobody can see or close, and the program would never end.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (!g.videoStarted && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        TraceSdl(__LINE__, "DXUT: no display for the window");
        Fail(1);
        return E_FAIL;
    }
    g.videoStarted = true;
    InstallEndHandlers();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    std::string name = dxut::ToUtf8(title);
    int left = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
    int top = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
    // The size comes with the device; until then the window stays hidden.
    g.window = SDL_CreateWindow(name.c_str(), left, top, 640, 480,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (g.window == nullptr)
    {
        TraceSdl(__LINE__, "DXUT: the window could not be made");
        Fail(1);
        return E_FAIL;
    }
    return S_OK;
}

HWND DXUTGetHWND()
{
    return WindowHandle();
}

void DXUTCloseWindow()
{
    if (g.window == nullptr)
    {
        return;
    }
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(g.window);
    SDL_PushEvent(&event);
}
