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

void ReportedClientSize(int* width, int* height)
{
    if (!ReportedSize(width, height))
    {
        SDL_GetWindowSize(g.window, width, height);
    }
}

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

// A new window's client size until a device asks for another.
const int defaultWidth = 800;
const int defaultHeight = 600;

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

// The client area as the X server has it now; without an X window behind it, as SDL has it.
void ReadClientArea(SDL_Rect* area)
{
    if (!XClientArea(area))
    {
        SDL_GetWindowPosition(g.window, &area->x, &area->y);
        SDL_GetWindowSize(g.window, &area->w, &area->h);
    }
}

// True when the device can draw a back buffer of this size; any size while its limits are unknown.
bool DeviceCanDraw(int width, int height)
{
    return Limit(width, g.maxBackBufferWidth) == width &&
           Limit(height, g.maxBackBufferHeight) == height;
}

// The smaller of two limits, either of which may be unknown (0).
int Smaller(int first, int second)
{
    return first <= 0 ? second : Limit(first, second);
}

// The back buffer takes the client size X reported last, never larger than the device draws.
void TakeWindowSize(D3DPRESENT_PARAMETERS* pp)
{
    int width = 0;
    int height = 0;
    ReportedClientSize(&width, &height);
    pp->BackBufferWidth = static_cast<UINT>(Limit(width, g.maxBackBufferWidth));
    pp->BackBufferHeight = static_cast<UINT>(Limit(height, g.maxBackBufferHeight));
    g.toldWidth = width;
    g.toldHeight = height;
}

// Tells the program the client size X reported last with WM_SIZE and then, unless the program
// keeps the message, gives the back buffer that size once the device can draw it; true unless the
// program kept the message.
bool TellSize(WPARAM kind)
{
    int width = 0;
    int height = 0;
    ReportedClientSize(&width, &height);
    g.toldWidth = width;
    g.toldHeight = height;
    if (!Deliver(WM_SIZE, kind, MAKELPARAM(width, height)))
    {
        return false;
    }
    if (DeviceCanDraw(width, height))
    {
        ResizeBackBuffer(width, height);
    }
    return true;
}

// The device's mode, the cursor and the pause follow the window's full-screen state; the back
// buffer keeps its size until the window's new size is reported.
void TakeMode(bool fullScreen)
{
    g.fullScreen = fullScreen;
    g.settings.pp.Windowed = fullScreen ? FALSE : TRUE;
    if (fullScreen)
    {
        g.fullScreenAskedAt = 0.0;
    }
    if (!g.showCursorWhenFullScreen)
    {
        SDL_ShowCursor(fullScreen ? SDL_DISABLE : SDL_ENABLE);
    }
    SDL_SetWindowGrab(g.window, fullScreen && g.clipCursorWhenFullScreen ? SDL_TRUE : SDL_FALSE);
    g.pausedInactive = fullScreen && !g.active;
    UpdatePause();
}

// The area of the window's display; false when it is unknown.
bool DisplayArea(SDL_Rect* bounds)
{
    const int display = SDL_GetWindowDisplayIndex(g.window);
    return SDL_GetDisplayBounds(display < 0 ? 0 : display, bounds) == 0;
}

bool Covers(const SDL_Rect& area)
{
    SDL_Rect bounds = {};
    return DisplayArea(&bounds) && area.x == bounds.x && area.y == bounds.y && area.w == bounds.w &&
           area.h == bounds.h;
}

// Where the window goes back to when it leaves full screen without a manager: the last area it had
// that did not cover its display, whoever made it full screen and in whichever order the state and
// the size came. Once the state is set, an area short of the display is one on the way there, as
// a manager that moves the window before it sizes it shows.
void KeepWindowedArea(const SDL_Rect& area)
{
    if (!Covers(area) && !ReportedFullScreen())
    {
        g.windowedArea = area;
    }
}

// How long a window manager may take to give full screen before it counts as refused.
const double managerAnswerSeconds = 2.0;

const char* const managerRefusal =
    "DXUT: full screen refused: the window manager offers no full screen; it stays windowed";

enum class Change
{
    refused,
    made,
    asked,
};

// Full screen covers the window's display without changing its mode. A window manager is asked
// for its full-screen state, and the frame loop follows whatever the manager then makes of it.
// With none, the window itself takes the display's place and size, above the others, which the
// X server carries out at once; it counts only once the server has it there.
Change EnterFullScreen()
{
    SDL_Rect bounds = {};
    if (!DisplayArea(&bounds))
    {
        TraceSdl(__FILE__, __LINE__, "DXUT: full screen refused: the display's bounds are unknown");
        return Change::refused;
    }
    if (!DeviceCanDraw(bounds.w, bounds.h))
    {
        Trace(__FILE__, __LINE__,
              "DXUT: full screen refused: the display is larger than the device can draw; it "
              "stays windowed",
              E_FAIL);
        return Change::refused;
    }
    SDL_Rect area = {};
    ReadClientArea(&area);
    KeepWindowedArea(area);
    if (WindowManagerRuns())
    {
        RequestFullScreenState(true);
        g.fullScreenAskedAt = Now();
        return Change::asked;
    }
    SDL_Rect real = {};
    PlaceWindow(bounds, &real);
    if (!Covers(real))
    {
        PlaceWindow(g.windowedArea, &real);
        Trace(__FILE__, __LINE__,
              "DXUT: full screen refused: the window does not cover its display; it stays "
              "windowed",
              E_FAIL);
        return Change::refused;
    }
    SetFullScreenState(true);
    return Change::made;
}

// A window manager is asked to take its full-screen state away; with none, the window goes back to
// where it was before full screen, whoever gave that.
Change LeaveFullScreen()
{
    g.fullScreenAskedAt = 0.0;
    if (WindowManagerRuns())
    {
        RequestFullScreenState(false);
        return Change::asked;
    }
    SDL_Rect area = g.windowedArea;
    if (area.w <= 0 || area.h <= 0)
    {
        // Full screen since the window was shown: its first size, at the display's corner.
        DisplayArea(&area);
        area.w = defaultWidth;
        area.h = defaultHeight;
    }
    SDL_Rect real = {};
    PlaceWindow(area, &real);
    SetFullScreenState(false);
    return Change::made;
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
    if (g.maxBackBufferWidth > 0 && g.maxBackBufferHeight > 0)
    {
        SetLargestSize(g.maxBackBufferWidth, g.maxBackBufferHeight);
    }
}

bool WindowFitsDevice()
{
    int width = 0;
    int height = 0;
    ReportedClientSize(&width, &height);
    return !WindowDestroyed() && DeviceCanDraw(width, height);
}

bool ApplyWindowMode(D3DPRESENT_PARAMETERS* pp)
{
    const bool wanted = !pp->Windowed;
    Change change = Change::made;
    if (wanted != g.fullScreen)
    {
        change = wanted ? EnterFullScreen() : LeaveFullScreen();
        if (change == Change::made)
        {
            TakeMode(wanted);
        }
    }
    pp->Windowed = g.fullScreen ? FALSE : TRUE;
    // A new size is one that neither the window nor the device has yet.
    int width = 0;
    int height = 0;
    ReportedClientSize(&width, &height);
    const auto differs = [&](int w, int h)
    {
        return w != static_cast<int>(pp->BackBufferWidth) ||
               h != static_cast<int>(pp->BackBufferHeight);
    };
    if (change == Change::made && !g.fullScreen && pp->BackBufferWidth != 0 &&
        pp->BackBufferHeight != 0 && differs(width, height) &&
        (g.device == nullptr || differs(static_cast<int>(g.settings.pp.BackBufferWidth),
                                        static_cast<int>(g.settings.pp.BackBufferHeight))))
    {
        // The program asks for a new size; a window manager has its say.
        ResizeWindow(static_cast<int>(pp->BackBufferWidth), static_cast<int>(pp->BackBufferHeight));
        SDL_Rect real = {};
        ReadClientArea(&real);
    }
    TakeWindowSize(pp);
    return change != Change::refused;
}

void FollowWindowState()
{
    if (g.window == nullptr || g.device == nullptr)
    {
        return;
    }
    if (WindowDestroyed())
    {
        g.quit = true;
        return;
    }
    int width = 0;
    int height = 0;
    if (!ReportedSize(&width, &height))
    {
        return;
    }
    KeepAskingToShow();
    TakeFocusLeftToNobody();
    SDL_Rect area = {};
    if (WindowChanged() && XClientArea(&area))
    {
        // Full screen is what the screen shows: the state, and the window over its display. A
        // manager that ended, or a display that changed its size, may have left the one without
        // the other.
        KeepWindowedArea(area);
        const bool covers = Covers(area);
        if ((ReportedFullScreen() && covers) != g.fullScreen)
        {
            TakeMode(!g.fullScreen);
        }
        // Without a manager the state is the framework's own to keep true; a manager that comes
        // would take a windowed window on in full screen.
        if (ReportedFullScreen() && !covers && !WindowManagerRuns())
        {
            SetFullScreenState(false);
        }
    }
    if (g.fullScreenAskedAt != 0.0 && Now() - g.fullScreenAskedAt > managerAnswerSeconds)
    {
        g.fullScreenAskedAt = 0.0;
        Trace(__FILE__, __LINE__, managerRefusal, E_FAIL);
    }
    // A window larger than the device draws gets no back buffer, nor frames, until it fits.
    ReportedSize(&width, &height);
    if (!g.minimised && (width != g.toldWidth || height != g.toldHeight) &&
        DeviceCanDraw(width, height))
    {
        // While rendering is paused, the frame as it stands is painted at the new size.
        g.paintPending = TellSize(SIZE_RESTORED) || g.paintPending;
    }
}

} // namespace dxut

using namespace dxut;

namespace
{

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
            if (TellSize(event.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED))
            {
                g.pausedMinimised = false;
                UpdatePause();
            }
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        if (Deliver(WM_PAINT, 0, 0))
        {
            g.paintPending = true;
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
    case SDL_DISPLAYEVENT:
        // The window may cover its display no longer, or cover it now.
        NoteDisplayChanged();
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
    if (g.window != nullptr && g.device != nullptr)
    {
        *width = static_cast<int>(g.settings.pp.BackBufferWidth);
        *height = static_cast<int>(g.settings.pp.BackBufferHeight);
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
    // Hidden until the device comes, at the size the device takes unless it names another, so
    // that a window manager sees it at its size from the start.
    g.window = SDL_CreateWindow(name.c_str(), left, top, defaultWidth, defaultHeight,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (g.window == nullptr)
    {
        TraceSdl(__FILE__, __LINE__, "DXUT: the window could not be made");
        Fail(1);
        return E_FAIL;
    }
    FollowWindow(g.window);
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
