// The window framework on SDL2: the window and its GL context, the Direct3D device's life cycle,
// the message and frame loop with its clock, the exit code and the trace.
#include "platform/dxut/dxut.h"

#include "platform/dxut/dxutinternal.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// A callback the program registered and the context it asked to be called with, which is
// passed after the other arguments.
template <typename Function> struct Callback
{
    Function function;
    void* context;

    explicit operator bool() const { return function != nullptr; }

    template <typename... Arguments> auto operator()(Arguments... arguments) const
    {
        return function(arguments..., context);
    }
};

// Everything the framework holds. Plain data only, so that nothing here is destroyed behind the
// back of the shutdown that runs at process end.
struct Framework
{
    Callback<LPDXUTCALLBACKDEVICECREATED> deviceCreated;
    Callback<LPDXUTCALLBACKDEVICERESET> deviceReset;
    Callback<LPDXUTCALLBACKDEVICELOST> deviceLost;
    Callback<LPDXUTCALLBACKDEVICEDESTROYED> deviceDestroyed;
    Callback<LPDXUTCALLBACKMSGPROC> msgProc;
    Callback<LPDXUTCALLBACKFRAMERENDER> frameRender;
    Callback<LPDXUTCALLBACKFRAMEMOVE> frameMove;

    bool handleAltEnter;
    bool showCursorWhenFullScreen;
    bool clipCursorWhenFullScreen;

    bool videoStarted;
    SDL_Window* window;
    SDL_GLContext context;
    HINSTANCE instance;

    IDirect3D9* direct3D;
    IDirect3DDevice9* device;
    DXUTDeviceSettings settings;
    // Which callbacks the current device has been through, so each end undoes only what was done.
    bool deviceObjectsCreated;
    bool deviceObjectsReset;
    int windowedWidth;
    int windowedHeight;

    int exitCode;
    bool quit;
    bool active;
    bool minimised;
    // The clock and rendering stop while minimised, and while full screen without the focus.
    bool pausedMinimised;
    bool pausedInactive;
    bool clockPaused;
    bool renderingPaused;
    double time;
    double lastTick;
    bool exitHandlerSet;
};

Framework g;

// The framework's own failures go to the trace, never to a message box.
void Trace(DWORD line, const std::string& what, HRESULT hr)
{
    std::wstring wide(what.begin(), what.end());
    DXUTTrace(__FILE__, line, hr, wide.c_str(), false);
}

// A failed SDL call, with SDL's reason.
void TraceSdl(DWORD line, const char* what)
{
    Trace(line, std::string(what) + ": " + SDL_GetError(), E_FAIL);
    SDL_ClearError();
}

// Keeps the first failure's code: later failures are consequences of it.
void Fail(int code)
{
    if (g.exitCode == 0 || g.exitCode == DXUTERR_REFERENCEDEVICE)
    {
        g.exitCode = code;
    }
}

// Whichever way the program ends, the framework shuts down with the process.
void SetExitHandler()
{
    if (!g.exitHandlerSet)
    {
        g.exitHandlerSet = true;
        std::atexit(DXUTShutdown);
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

double Now()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

D3DSURFACE_DESC BackBufferDescription()
{
    D3DSURFACE_DESC description = {};
    description.Format = g.settings.pp.BackBufferFormat;
    description.Type = D3DRTYPE_SURFACE;
    description.Usage = D3DUSAGE_RENDERTARGET;
    description.Width = g.settings.pp.BackBufferWidth;
    description.Height = g.settings.pp.BackBufferHeight;
    return description;
}

// Vsync where the driver offers it: an interval of one (the default) asks for it, immediate not.
void ApplySwapInterval(UINT presentationInterval)
{
    int interval = presentationInterval == static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE) ? 0 : 1;
    if (SDL_GL_SetSwapInterval(interval) != 0)
    {
        SDL_ClearError();
        SDL_GL_SetSwapInterval(0);
    }
}

void UpdatePause()
{
    bool paused = g.pausedMinimised || g.pausedInactive;
    g.clockPaused = paused;
    g.renderingPaused = paused;
}

// Puts the window into the mode and size the settings ask for. Full screen covers the desktop
// without changing the display mode; the windowed size is remembered for the way back.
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

// The lost callback, once, for objects the reset callback made.
void LoseDeviceObjects()
{
    if (g.deviceObjectsReset)
    {
        g.deviceObjectsReset = false;
        if (g.deviceLost)
        {
            g.deviceLost();
        }
    }
}

// Lost, then destroyed, then the device released: each step only if the device got that far.
void EndDevice()
{
    LoseDeviceObjects();
    if (g.deviceObjectsCreated)
    {
        g.deviceObjectsCreated = false;
        if (g.deviceDestroyed)
        {
            g.deviceDestroyed();
        }
    }
    if (g.device != nullptr)
    {
        IDirect3DDevice9* device = g.device;
        g.device = nullptr;
        if (device->Release() != 0)
        {
            Trace(__LINE__, "DXUT: the device is still referenced after its release", E_FAIL);
            Fail(DXUTERR_NONZEROREFCOUNT);
        }
    }
}

// The reset callback on the current device; its failure ends the device.
HRESULT ResetDeviceObjects()
{
    D3DSURFACE_DESC backBuffer = BackBufferDescription();
    if (g.deviceReset)
    {
        HRESULT hr = g.deviceReset(g.device, &backBuffer);
        if (FAILED(hr))
        {
            Trace(__LINE__, "DXUT: the device-reset callback failed", hr);
            Fail(DXUTERR_RESETTINGDEVICEOBJECTS);
            // A failed reset may have made part of its objects: lost releases them.
            g.deviceObjectsReset = true;
            EndDevice();
            return hr;
        }
    }
    g.deviceObjectsReset = true;
    return S_OK;
}

// A new device from the settings: created, then reset.
HRESULT CreateDeviceFromSettings(const DXUTDeviceSettings& settings)
{
    g.settings = settings;
    ApplyWindowMode(&g.settings.pp);
    g.settings.pp.hDeviceWindow = WindowHandle();
    IDirect3DDevice9* device = nullptr;
    HRESULT hr =
        g.direct3D->CreateDevice(g.settings.AdapterOrdinal, g.settings.DeviceType, WindowHandle(),
                                 g.settings.BehaviorFlags, &g.settings.pp, &device);
    if (FAILED(hr) || device == nullptr)
    {
        Trace(__LINE__, "DXUT: CreateDevice failed", FAILED(hr) ? hr : E_FAIL);
        Fail(DXUTERR_CREATINGDEVICE);
        return FAILED(hr) ? hr : E_FAIL;
    }
    g.device = device;
    ApplySwapInterval(g.settings.pp.PresentationInterval);
    if (g.deviceCreated)
    {
        D3DSURFACE_DESC backBuffer = BackBufferDescription();
        hr = g.deviceCreated(g.device, &backBuffer);
        // Even a failed creation may have made part of its objects: destroyed releases them.
        g.deviceObjectsCreated = true;
        if (FAILED(hr))
        {
            Trace(__LINE__, "DXUT: the device-created callback failed", hr);
            Fail(DXUTERR_CREATINGDEVICEOBJECTS);
            EndDevice();
            return hr;
        }
    }
    g.deviceObjectsCreated = true;
    hr = ResetDeviceObjects();
    if (FAILED(hr))
    {
        return hr;
    }
    if (g.settings.DeviceType == D3DDEVTYPE_REF && g.exitCode == 0)
    {
        g.exitCode = DXUTERR_REFERENCEDEVICE;
    }
    else if (g.settings.DeviceType != D3DDEVTYPE_REF && g.exitCode == DXUTERR_REFERENCEDEVICE)
    {
        g.exitCode = 0;
    }
    return S_OK;
}

// Lost, then the device's Reset with the new settings, then reset; a failed Reset falls back to a
// re-creation.
HRESULT ResetDevice(const DXUTDeviceSettings& settings)
{
    LoseDeviceObjects();
    DXUTDeviceSettings wanted = settings;
    ApplyWindowMode(&wanted.pp);
    wanted.pp.hDeviceWindow = WindowHandle();
    HRESULT hr = g.device->Reset(&wanted.pp);
    if (FAILED(hr))
    {
        Trace(__LINE__, "DXUT: the device's Reset failed; re-creating it", hr);
        EndDevice();
        hr = CreateDeviceFromSettings(wanted);
        if (FAILED(hr) && g.exitCode == DXUTERR_CREATINGDEVICE)
        {
            g.exitCode = DXUTERR_RESETTINGDEVICE;
        }
        return hr;
    }
    g.settings = wanted;
    ApplySwapInterval(g.settings.pp.PresentationInterval);
    return ResetDeviceObjects();
}

// A resize of the client area becomes a device reset with the new back-buffer size.
void ResizeBackBuffer(int width, int height)
{
    if (g.device == nullptr || !g.settings.pp.Windowed || width <= 0 || height <= 0)
    {
        return;
    }
    if (static_cast<UINT>(width) == g.settings.pp.BackBufferWidth &&
        static_cast<UINT>(height) == g.settings.pp.BackBufferHeight)
    {
        return;
    }
    DXUTDeviceSettings settings = g.settings;
    settings.pp.BackBufferWidth = static_cast<UINT>(width);
    settings.pp.BackBufferHeight = static_cast<UINT>(height);
    DXUTChangeDevice(&settings);
}

void Present()
{
    SDL_GL_SwapWindow(g.window);
}

// One frame: move, then render unless rendering is paused, then present.
void RunFrame()
{
    double now = Now();
    float elapsed = 0.0f;
    if (!g.clockPaused)
    {
        double seconds = now - g.lastTick;
        if (seconds > 0.0)
        {
            elapsed = static_cast<float>(seconds);
            g.time += seconds;
        }
    }
    g.lastTick = now;
    if (g.frameMove)
    {
        g.frameMove(g.device, g.time, elapsed);
    }
    // The frame-move callback may have ended or replaced the device.
    if (g.renderingPaused || g.device == nullptr || g.quit)
    {
        return;
    }
    if (g.frameRender)
    {
        g.frameRender(g.device, g.time, elapsed);
    }
    Present();
}

// A paint message while rendering is paused draws the frame as it stands, without moving it.
void RenderFrameAlone()
{
    if (g.device == nullptr)
    {
        return;
    }
    if (g.frameRender)
    {
        g.frameRender(g.device, g.time, 0.0f);
    }
    Present();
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

void HandleEvent(const SDL_Event& event)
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

} // namespace

namespace dxut
{

std::string ToUtf8(const wchar_t* text)
{
    std::string out;
    if (text == nullptr)
    {
        return out;
    }
    for (; *text != L'\0'; ++text)
    {
        unsigned long c = static_cast<unsigned long>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            c = 0xFFFD;
        }
        if (c < 0x80)
        {
            out += static_cast<char>(c);
        }
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void GetDrawableSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (g.window != nullptr)
    {
        SDL_GL_GetDrawableSize(g.window, width, height);
    }
}

} // namespace dxut

void DXUTSetCallbackDeviceCreated(LPDXUTCALLBACKDEVICECREATED callback, void* userContext)
{
    g.deviceCreated = {callback, userContext};
}

void DXUTSetCallbackDeviceReset(LPDXUTCALLBACKDEVICERESET callback, void* userContext)
{
    g.deviceReset = {callback, userContext};
}

void DXUTSetCallbackDeviceLost(LPDXUTCALLBACKDEVICELOST callback, void* userContext)
{
    g.deviceLost = {callback, userContext};
}

void DXUTSetCallbackDeviceDestroyed(LPDXUTCALLBACKDEVICEDESTROYED callback, void* userContext)
{
    g.deviceDestroyed = {callback, userContext};
}

void DXUTSetCallbackMsgProc(LPDXUTCALLBACKMSGPROC callback, void* userContext)
{
    g.msgProc = {callback, userContext};
}

void DXUTSetCallbackFrameRender(LPDXUTCALLBACKFRAMERENDER callback, void* userContext)
{
    g.frameRender = {callback, userContext};
}

void DXUTSetCallbackFrameMove(LPDXUTCALLBACKFRAMEMOVE callback, void* userContext)
{
    g.frameMove = {callback, userContext};
}

HRESULT DXUTInit(bool, bool, bool, bool handleAltEnter)
{
    g.handleAltEnter = handleAltEnter;
    g.exitCode = 0;
    SetExitHandler();
    return S_OK;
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

HRESULT DXUTCreateDevice(UINT adapter, bool windowed, int width, int height,
                         LPDXUTCALLBACKISDEVICEACCEPTABLE isDeviceAcceptable,
                         LPDXUTCALLBACKMODIFYDEVICESETTINGS modifyDeviceSettings, void* userContext)
{
    if (g.window == nullptr)
    {
        Fail(1);
        return E_FAIL;
    }
    if (g.device != nullptr)
    {
        EndDevice();
    }
    if (windowed && width > 0 && height > 0)
    {
        SDL_SetWindowSize(g.window, width, height);
    }
    SDL_ShowWindow(g.window);
    if (g.context == nullptr)
    {
        g.context = SDL_GL_CreateContext(g.window);
        if (g.context == nullptr)
        {
            TraceSdl(__LINE__, "DXUT: no GL context");
            Fail(DXUTERR_NODIRECT3D);
            return E_FAIL;
        }
    }
    SDL_GL_MakeCurrent(g.window, g.context);
    if (g.direct3D == nullptr)
    {
        g.direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        if (g.direct3D == nullptr)
        {
            Trace(__LINE__, "DXUT: no Direct3D", E_FAIL);
            Fail(DXUTERR_NODIRECT3D);
            return E_FAIL;
        }
    }

    D3DDISPLAYMODE mode = {};
    D3DFORMAT adapterFormat = D3DFMT_X8R8G8B8;
    if (SUCCEEDED(g.direct3D->GetAdapterDisplayMode(adapter, &mode)) &&
        mode.Format != D3DFMT_UNKNOWN)
    {
        adapterFormat = mode.Format;
    }
    D3DCAPS9 caps = {};
    if (FAILED(g.direct3D->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps)))
    {
        Trace(__LINE__, "DXUT: no device on the adapter", E_FAIL);
        Fail(DXUTERR_NOCOMPATIBLEDEVICES);
        return E_FAIL;
    }
    // Candidate back-buffer formats, best first; the program's callback may turn each down.
    static const D3DFORMAT candidates[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10,
                                           D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    for (D3DFORMAT candidate : candidates)
    {
        if (isDeviceAcceptable == nullptr ||
            isDeviceAcceptable(&caps, adapterFormat, candidate, windowed, userContext))
        {
            chosen = candidate;
            break;
        }
    }
    if (chosen == D3DFMT_UNKNOWN)
    {
        Trace(__LINE__, "DXUT: no acceptable back-buffer format", E_FAIL);
        Fail(DXUTERR_NOCOMPATIBLEDEVICES);
        return E_FAIL;
    }

    DXUTDeviceSettings settings = {};
    settings.AdapterOrdinal = adapter;
    settings.DeviceType = D3DDEVTYPE_HAL;
    settings.AdapterFormat = adapterFormat;
    settings.BehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    settings.pp.BackBufferWidth = width > 0 ? static_cast<UINT>(width) : 0;
    settings.pp.BackBufferHeight = height > 0 ? static_cast<UINT>(height) : 0;
    settings.pp.BackBufferFormat = chosen;
    settings.pp.BackBufferCount = 1;
    settings.pp.hDeviceWindow = WindowHandle();
    settings.pp.Windowed = windowed ? TRUE : FALSE;
    settings.pp.EnableAutoDepthStencil = TRUE;
    settings.pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    settings.pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    if (modifyDeviceSettings != nullptr && !modifyDeviceSettings(&settings, &caps, userContext))
    {
        Trace(__LINE__, "DXUT: the program turned the device settings down", E_FAIL);
        Fail(DXUTERR_NOCOMPATIBLEDEVICES);
        return E_FAIL;
    }
    return CreateDeviceFromSettings(settings);
}

HRESULT DXUTChangeDevice(const DXUTDeviceSettings* settings)
{
    if (settings == nullptr || g.direct3D == nullptr || g.window == nullptr)
    {
        return E_INVALIDARG;
    }
    if (g.device != nullptr && settings->AdapterOrdinal == g.settings.AdapterOrdinal &&
        settings->DeviceType == g.settings.DeviceType &&
        settings->BehaviorFlags == g.settings.BehaviorFlags)
    {
        return ResetDevice(*settings);
    }
    DXUTDeviceSettings wanted = *settings;
    EndDevice();
    return CreateDeviceFromSettings(wanted);
}

HRESULT DXUTToggleFullScreen()
{
    if (g.device == nullptr)
    {
        return E_FAIL;
    }
    DXUTDeviceSettings settings = g.settings;
    settings.pp.Windowed = settings.pp.Windowed ? FALSE : TRUE;
    if (settings.pp.Windowed)
    {
        settings.pp.BackBufferWidth = static_cast<UINT>(g.windowedWidth);
        settings.pp.BackBufferHeight = static_cast<UINT>(g.windowedHeight);
    }
    return DXUTChangeDevice(&settings);
}

HRESULT DXUTMainLoop(HACCEL)
{
    if (g.window == nullptr || g.device == nullptr)
    {
        Fail(1);
        return E_FAIL;
    }
    g.quit = false;
    g.lastTick = Now();
    while (!g.quit)
    {
        SDL_Event event;
        while (!g.quit && SDL_PollEvent(&event))
        {
            HandleEvent(event);
        }
        if (g.quit)
        {
            break;
        }
        if (g.device == nullptr)
        {
            // A reset or re-creation failed: nothing can be drawn any more.
            break;
        }
        if (FAILED(g.device->TestCooperativeLevel()))
        {
            // No frame while the device stays lost.
            SDL_WaitEventTimeout(nullptr, 50);
            continue;
        }
        RunFrame();
        if (g.renderingPaused && !g.quit)
        {
            // Minimised: frames go on with the clock stopped, but no faster than messages need.
            SDL_WaitEventTimeout(nullptr, 50);
        }
    }
    // The window goes away as it would on Windows; the device stays until shutdown.
    SDL_HideWindow(g.window);
    return g.device != nullptr ? S_OK : E_FAIL;
}

HINSTANCE DXUTGetHINSTANCE()
{
    return g.instance != nullptr ? g.instance : GetModuleHandleW(nullptr);
}

HWND DXUTGetHWND()
{
    return WindowHandle();
}

int DXUTGetExitCode()
{
    return g.exitCode;
}

IDirect3D9* DXUTGetD3DObject()
{
    return g.direct3D;
}

IDirect3DDevice9* DXUTGetD3D9Device()
{
    return g.device;
}

DXUTDeviceSettings DXUTGetDeviceSettings()
{
    return g.settings;
}

HRESULT DXUTTrace(const char* file, DWORD line, HRESULT hr, const wchar_t* message, bool)
{
    std::fprintf(stderr, "%s(%lu): %s hr=0x%08lx\n", file != nullptr ? file : "",
                 static_cast<unsigned long>(line), dxut::ToUtf8(message).c_str(),
                 static_cast<unsigned long>(static_cast<DWORD>(hr)));
    std::fflush(stderr);
    return hr;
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

void DXUTShutdown()
{
    if (g.context != nullptr && g.window != nullptr)
    {
        SDL_GL_MakeCurrent(g.window, g.context);
    }
    EndDevice();
    if (g.direct3D != nullptr)
    {
        g.direct3D->Release();
        g.direct3D = nullptr;
    }
    dxut::CloseFonts();
    if (g.context != nullptr)
    {
        SDL_GL_MakeCurrent(g.window, nullptr);
        SDL_GL_DeleteContext(g.context);
        g.context = nullptr;
    }
    if (g.window != nullptr)
    {
        SDL_DestroyWindow(g.window);
        g.window = nullptr;
    }
    // The display connection stays for the rest of the process, and the GL driver with it: the
    // input layer may still ask for the window's state, and the driver leaves memory behind when
    // it is unloaded. The exit code outlives the shutdown too: releasing the device may set it.
    bool exitHandlerSet = g.exitHandlerSet;
    bool videoStarted = g.videoStarted;
    int exitCode = g.exitCode;
    g = Framework();
    g.exitHandlerSet = exitHandlerSet;
    g.videoStarted = videoStarted;
    g.exitCode = exitCode;
}
