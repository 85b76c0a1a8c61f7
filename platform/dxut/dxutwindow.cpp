// The window framework's window on SDL2: the window and its GL attributes, windowed and full-screen
// modes, and SDL's events turned into the window messages the program sees.
#include "platform/dxut/dxut.h"

#include "platform/dxut/dxutinternal.h"
#include "platform/dxut/dxutx11.h"

#include <SDL.h>
#include <SDL_opengl.h>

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

namespace
{

// How long full screen may take to cover the display once asked for, after SDL's own short wait
// for a window manager's answer. Without a manager the X server carries the change out at once.
const Uint32 fullScreenWaitMilliseconds = 100;

// How long the frame loop goes on asking X for the window's size after SDL and X disagreed on it.
// A window manager may tell SDL a new size before the X server has it; X's own change then brings
// SDL no resize, as SDL holds that size already.
const Uint32 sizeFollowMilliseconds = 1000;

// The client area as the X server has it; without an X window behind it, as SDL has it.
void ReadClientArea(SDL_Rect* area)
{
    if (!XClientArea(g.window, area))
    {
        SDL_GetWindowPosition(g.window, &area->x, &area->y);
        SDL_GetWindowSize(g.window, &area->w, &area->h);
    }
}

// True when the device can draw a back buffer of this size; any size while its limits are unknown.
bool DeviceCanDraw(int width, int height)
{
    return (g.maxBackBufferWidth <= 0 || width <= g.maxBackBufferWidth) &&
           (g.maxBackBufferHeight <= 0 || height <= g.maxBackBufferHeight);
}

int Limit(int size, int limit)
{
    return limit > 0 && size > limit ? limit : size;
}

// The smaller of two limits, either of which may be unknown (0).
int Smaller(int first, int second)
{
    return first <= 0 ? second : Limit(first, second);
}

// Waits until the window covers the display, or until the time is up; real gets the area the
// window has. SDL reads the display meanwhile, so what comes in waits in its queue for the loop.
bool WaitUntilCovering(const SDL_Rect& display, SDL_Rect* real)
{
    const Uint32 start = SDL_GetTicks();
    for (;;)
    {
        ReadClientArea(real);
        if (real->x == display.x && real->y == display.y && real->w == display.w &&
            real->h == display.h)
        {
            return true;
        }
        if (SDL_GetTicks() - start >= fullScreenWaitMilliseconds)
        {
            return false;
        }
        SDL_PumpEvents();
        SDL_Delay(5);
    }
}

void LeaveFullScreen()
{
    if (g.fullScreenByManager)
    {
        SDL_SetWindowFullscreen(g.window, 0);
    }
    else
    {
        SDL_SetWindowBordered(g.window, SDL_TRUE);
        SDL_SetWindowSize(g.window, g.windowedWidth, g.windowedHeight);
        SDL_SetWindowPosition(g.window, g.windowedX, g.windowedY);
    }
    g.fullScreen = false;
    g.fullScreenByManager = false;
}

// Full screen covers the window's display without changing its mode. A window manager that
// offers full screen is asked for it; with none, nobody would answer that request, so the window
// itself takes the display's place and size, without a frame, above the others. Either way it
// counts only once the X server has the window there.
bool EnterFullScreen(SDL_Rect* real)
{
    int display = SDL_GetWindowDisplayIndex(g.window);
    SDL_Rect bounds = {};
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0)
    {
        TraceSdl(__FILE__, __LINE__, "DXUT: full screen refused: the display's bounds are unknown");
        return false;
    }
    if (!DeviceCanDraw(bounds.w, bounds.h))
    {
        Trace(__FILE__, __LINE__,
              "DXUT: full screen refused: the display is larger than the device can draw; it "
              "stays windowed",
              E_FAIL);
        return false;
    }
    SDL_GetWindowPosition(g.window, &g.windowedX, &g.windowedY);
    g.fullScreenByManager = WindowManagerOffersFullScreen(g.window);
    if (g.fullScreenByManager)
    {
        if (SDL_SetWindowFullscreen(g.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        {
            TraceSdl(__FILE__, __LINE__, "DXUT: full screen refused");
            g.fullScreenByManager = false;
            return false;
        }
    }
    else
    {
        SDL_SetWindowBordered(g.window, SDL_FALSE);
        SDL_SetWindowPosition(g.window, bounds.x, bounds.y);
        SDL_SetWindowSize(g.window, bounds.w, bounds.h);
        SDL_RaiseWindow(g.window);
    }
    g.fullScreen = true;
    if (!WaitUntilCovering(bounds, real))
    {
        LeaveFullScreen();
        Trace(__FILE__, __LINE__,
              "DXUT: full screen refused: the window does not cover its display; it stays "
              "windowed",
              E_FAIL);
        return false;
    }
    return true;
}

} // namespace

void ReadDeviceLimits()
{
    GLint viewport[2] = {0, 0};
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    // A limit the context does not know leaves an error behind, not a size.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    g.maxBackBufferWidth = Smaller(viewport[0], renderbuffer);
    g.maxBackBufferHeight = Smaller(viewport[1], renderbuffer);
    // A window manager is told to keep the window within them, and with none nobody else may size
    // it beyond them: the driver reads the window's size for itself before each frame.
    if (g.maxBackBufferWidth > 0 && g.maxBackBufferHeight > 0)
    {
        SDL_SetWindowMaximumSize(g.window, g.maxBackBufferWidth, g.maxBackBufferHeight);
        KeepWindowSizeWithin(g.window, g.maxBackBufferWidth, g.maxBackBufferHeight);
    }
}

bool WindowFitsDevice()
{
    if (g.windowTooLarge)
    {
        return false;
    }
    if (g.window == nullptr || WindowSizeKept() ||
        (g.maxBackBufferWidth <= 0 && g.maxBackBufferHeight <= 0))
    {
        return true;
    }
    // A window manager or another program may size the window: a resize that came since the
    // frame began counts, as the driver is about to read the size.
    SDL_PumpEvents();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(g.window, &width, &height);
    return DeviceCanDraw(width, height);
}

bool ApplyWindowMode(D3DPRESENT_PARAMETERS* pp)
{
    SDL_Rect real = {};
    bool refused = false;
    if (!pp->Windowed)
    {
        bool covered = g.fullScreen;
        if (covered)
        {
            ReadClientArea(&real);
        }
        else
        {
            covered = EnterFullScreen(&real);
        }
        if (covered)
        {
            pp->BackBufferWidth = static_cast<UINT>(Limit(real.w, g.maxBackBufferWidth));
            pp->BackBufferHeight = static_cast<UINT>(Limit(real.h, g.maxBackBufferHeight));
            g.windowTooLarge = !DeviceCanDraw(real.w, real.h);
            if (!g.showCursorWhenFullScreen)
            {
                SDL_ShowCursor(SDL_DISABLE);
            }
            SDL_SetWindowGrab(g.window, g.clipCursorWhenFullScreen ? SDL_TRUE : SDL_FALSE);
            return true;
        }
        refused = true;
        pp->Windowed = TRUE;
        pp->BackBufferWidth = static_cast<UINT>(g.windowedWidth);
        pp->BackBufferHeight = static_cast<UINT>(g.windowedHeight);
    }
    if (g.fullScreen)
    {
        LeaveFullScreen();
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
    if (pp->BackBufferWidth != 0 && pp->BackBufferHeight != 0 &&
        (width != static_cast<int>(pp->BackBufferWidth) ||
         height != static_cast<int>(pp->BackBufferHeight)))
    {
        SDL_SetWindowSize(g.window, static_cast<int>(pp->BackBufferWidth),
                          static_cast<int>(pp->BackBufferHeight));
    }
    // The back buffer takes the size the window has now, should a window manager have had its
    // say. One that carries the change out later sends a resize, and that resets the device.
    ReadClientArea(&real);
    if (!DeviceCanDraw(real.w, real.h))
    {
        // The driver cannot draw into it at all: the window goes back to the largest size it can.
        SDL_SetWindowSize(g.window, Limit(real.w, g.maxBackBufferWidth),
                          Limit(real.h, g.maxBackBufferHeight));
        ReadClientArea(&real);
    }
    g.windowTooLarge = !DeviceCanDraw(real.w, real.h);
    pp->BackBufferWidth = static_cast<UINT>(Limit(real.w, g.maxBackBufferWidth));
    pp->BackBufferHeight = static_cast<UINT>(Limit(real.h, g.maxBackBufferHeight));
    g.windowedWidth = static_cast<int>(pp->BackBufferWidth);
    g.windowedHeight = static_cast<int>(pp->BackBufferHeight);
    SDL_GetWindowSize(g.window, &width, &height);
    g.followSizeUntil =
        width != real.w || height != real.h ? SDL_GetTicks() + sizeFollowMilliseconds : 0;
    return !refused;
}

void FollowWindowSize()
{
    if (g.followSizeUntil == 0)
    {
        return;
    }
    SDL_Rect real = {};
    if (g.window == nullptr || g.device == nullptr || !g.settings.pp.Windowed || g.minimised ||
        SDL_TICKS_PASSED(SDL_GetTicks(), g.followSizeUntil) || !XClientArea(g.window, &real))
    {
        g.followSizeUntil = 0;
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(g.window, &width, &height);
    if (width == real.w && height == real.h)
    {
        // Agreed again: the back buffer takes that size. Asking for a size here would undo
        // a change still on its way.
        g.followSizeUntil = 0;
        ResizeBackBuffer(Limit(real.w, g.maxBackBufferWidth), Limit(real.h, g.maxBackBufferHeight));
    }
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
    IgnoreBrokenPipes();
    SetExitHandler();
    g.instance = instance;
    // Closing the window is the program's end; SDL must not turn it into a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The window needs an X display. Left to choose, SDL would fall back without one to a
    // window nobody can see or close, and the program would never end.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (!g.videoStarted && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        TraceSdl(__FILE__, __LINE__, "DXUT: no display for the window");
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
    // The device's depth format, D24X8: no stencil bits, so clearing depth writes whole words
    // instead of keeping each pixel's stencil byte.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    std::string name = dxut::ToUtf8(title);
    int left = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
    int top = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
    // The size comes with the device; until then the window stays hidden.
    g.window = SDL_CreateWindow(name.c_str(), left, top, 640, 480,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (g.window == nullptr)
    {
        TraceSdl(__FILE__, __LINE__, "DXUT: the window could not be made");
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
