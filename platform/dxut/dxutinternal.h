// What the framework's own files share and nobody else uses: its state, its trace, and the steps
// that the window, the device life cycle and the frame loop ask of one another.
#pragma once

#include "platform/dxut/dxut.h"
#include "platform/win32/brokenpipes.h"

#include <SDL.h>

#include <string>

namespace dxut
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
    Callback<LPDXUTCALLBACKDISPLAYLOST> displayLost;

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
    // Full screen was had: from the window manager, by the full-screen state it was asked for,
    // or with none, by the window's own place and size. Without a manager the window goes back
    // to its windowed area afterwards; a manager puts it back itself.
    bool fullScreen;
    bool fullScreenByManager;
    SDL_Rect windowedArea;
    // The largest back buffer the device can draw, 0 while unknown. The GL driver cannot draw
    // into a window larger than that at all.
    int maxBackBufferWidth;
    int maxBackBufferHeight;
    // The client size last told to the program with WM_SIZE, so that each size is told once.
    int toldWidth;
    int toldHeight;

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

// The one framework of the process.
extern Framework g;

// UTF-8 of a wide string (UTF-32 here); characters that are not code points become U+FFFD.
std::string ToUtf8(const wchar_t* text);

// The framework's own failures go to the trace, never to a message box.
void Trace(const char* file, DWORD line, const std::string& what, HRESULT hr);
// A failed SDL call, with SDL's reason.
void TraceSdl(const char* file, DWORD line, const char* what);
// Keeps the first failure's code: later failures are consequences of it.
void Fail(int code);
// The size, or the limit when it is larger and the limit is known (above 0).
int Limit(int size, int limit);
// Whichever way the program ends, the framework shuts down with the process.
void SetExitHandler();
// The clock and rendering follow the minimised and inactive pauses.
void UpdatePause();

// Window and messages (dxutwindow.cpp).
HWND WindowHandle();
// The window's client size as X reported it last; as SDL has it before the window is followed.
void ReportedClientSize(int* width, int* height);
// Reads the largest back buffer of the current GL context, tells window managers that it is the
// window's largest size, and follows the window's size from then on; called once the window's
// context is current, before the window is first shown.
void ReadDeviceLimits();
// Puts the window into the mode the settings ask for, and into the size they ask for when the
// program asks for a new one (a size of 0 asks for none); then gives pp the window's client size
// as X last reported it, never larger than the device can draw. Called before the device is made
// or reset with them. A window manager may carry a change out later, as full screen: the frame
// loop then follows. False, with a trace, when full screen cannot be had: the window then stays
// as it was and pp becomes windowed at its size.
bool ApplyWindowMode(D3DPRESENT_PARAMETERS* pp);
// Gives the back buffer the window's client size as X last reported it, once per new size, with
// WM_SIZE first; called by the frame loop after the window's events.
void FollowWindowSize();
// False while the window is larger than the device can draw, as X last reported it: the driver
// cannot draw into it then, so no frame may be drawn.
bool WindowFitsDevice();
// One SDL event, turned into the window messages the program sees.
void HandleEvent(const SDL_Event& event);

// Device life cycle (dxutdevice.cpp).
// Lost, then destroyed, then the device released: each step only if the device got that far.
void EndDevice();
// A resize of the client area becomes a device reset with the new back-buffer size.
void ResizeBackBuffer(int width, int height);

// Frame loop (dxut.cpp).
// A paint message while rendering is paused draws the frame as it stands, without moving it.
void RenderFrameAlone();

// Ends from outside (dxutend.cpp).
// Once the display is open: a lost display connection ends the process after the program's
// display-lost callback; a hang-up asks the frame loop to quit, as SIGINT and SIGTERM do.
void InstallEndHandlers();
// Quits the frame loop when a hang-up came since the last call; called by the frame loop.
void QuitOnHangUp();

// The text helper's open fonts, closed at shutdown with the rest of the framework.
void CloseFonts();

// The back buffer's size in pixels, for drawing text in window coordinates; 0 without a device.
void GetDrawableSize(int* width, int* height);

} // namespace dxut
