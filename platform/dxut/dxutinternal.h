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
    // Full screen as the window shows it: with a window manager, the window's full-screen state
    // as the manager last set it, whoever asked; with none, the framework's own, the window put
    // over its display. windowedArea is where the window was before, for leaving full screen
    // without a manager. fullScreenAskedAt: when the manager was asked for full screen, until
    // the state comes (seconds of the performance counter, 0 when nothing is asked).
    bool fullScreen;
    SDL_Rect windowedArea;
    double fullScreenAskedAt;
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
    // A paint message or a new size came while rendering is paused: the frame as it stands is
    // drawn once the window has been followed, at its size.
    bool paintPending;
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
// Seconds of the performance counter.
double Now();
// Whichever way the program ends, the framework shuts down with the process.
void SetExitHandler();
// The clock and rendering follow the minimised and inactive pauses.
void UpdatePause();

// Window and messages (dxutwindow.cpp).
HWND WindowHandle();
// The window's client size as X reported it last; as SDL has it before the window is followed.
void ReportedClientSize(int* width, int* height);
// Reads the largest back buffer of the current GL context and makes it the window's largest size;
// called once the window's context is current, before the window is first shown.
void ReadDeviceLimits();
// Puts the window into the mode the settings ask for, and into the size they ask for when the
// program asks for a new one (a size of 0 asks for none); then gives pp the window's mode and its
// client size as X last reported it, never larger than the device can draw. Called before the
// device is made or reset with them. A window manager is only asked: pp keeps the mode the window
// has until the manager's answer comes, which the frame loop follows. False, with a trace, when
// full screen cannot be had: the window then stays as it was and pp windowed at its size.
bool ApplyWindowMode(D3DPRESENT_PARAMETERS* pp);
// Follows the window as X reported it, once per frame after its events: its full-screen state,
// with the cursor and the pause, and its client size, given to the back buffer once per new size
// with WM_SIZE first. A window another program destroyed ends the frame loop.
void FollowWindowState();
// False while the window cannot be drawn into: larger than the device can draw, as X last
// reported it, or destroyed.
bool WindowFitsDevice();
// One SDL event, turned into the window messages the program sees.
void HandleEvent(const SDL_Event& event);

// Device life cycle (dxutdevice.cpp).
// Lost, then destroyed, then the device released: each step only if the device got that far.
void EndDevice();
// A resize of the client area becomes a device reset with the new back-buffer size.
void ResizeBackBuffer(int width, int height);

// Ends from outside (dxutend.cpp).
// Once the display is open: a lost display connection ends the process after the program's
// display-lost callback; any other X error is traced and survived; a hang-up asks the frame loop
// to quit, as SIGINT and SIGTERM do.
void InstallEndHandlers();
// Quits the frame loop when a hang-up came since the last call; called by the frame loop.
void QuitOnHangUp();

// The text helper's open fonts, closed at shutdown with the rest of the framework.
void CloseFonts();

// The back buffer's size in pixels, for drawing text in window coordinates; 0 without a device.
void GetDrawableSize(int* width, int* height);

} // namespace dxut
