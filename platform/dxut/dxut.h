// The window framework: one window with its GL context and Direct3D device, the device life cycle,
// the message and frame loop, frame timing, the exit code, a trace and a text helper.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/win32/windows.h"

// Exit codes that DXUTGetExitCode holds: 0 after a normal run, 1 for other failures.
#define DXUTERR_NODIRECT3D 2
#define DXUTERR_NOCOMPATIBLEDEVICES 3
#define DXUTERR_MEDIANOTFOUND 4
#define DXUTERR_NONZEROREFCOUNT 5
#define DXUTERR_CREATINGDEVICE 6
#define DXUTERR_RESETTINGDEVICE 7
#define DXUTERR_CREATINGDEVICEOBJECTS 8
#define DXUTERR_RESETTINGDEVICEOBJECTS 9
#define DXUTERR_INCORRECTVERSION 10
#define DXUTERR_REFERENCEDEVICE 11

// What a device is made from. A change that keeps the adapter, the device type and the behaviour
// flags resets the device in place; any other change re-creates it.
struct DXUTDeviceSettings
{
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    D3DFORMAT AdapterFormat;
    DWORD BehaviorFlags;
    D3DPRESENT_PARAMETERS pp;
};

// The callbacks. Every one gets back the user context given with it; all run on the thread that
// runs DXUTMainLoop (or DXUTCreateDevice), with the device's GL context current.
// False rejects the candidate back-buffer format.
typedef bool(CALLBACK* LPDXUTCALLBACKISDEVICEACCEPTABLE)(D3DCAPS9* caps, D3DFORMAT adapterFormat,
                                                         D3DFORMAT backBufferFormat, bool windowed,
                                                         void* userContext);
// May change the chosen settings; false gives up creating the device.
typedef bool(CALLBACK* LPDXUTCALLBACKMODIFYDEVICESETTINGS)(DXUTDeviceSettings* settings,
                                                           const D3DCAPS9* caps, void* userContext);
// Created: after the device is made. Reset: after creation and after every reset, with the new
// back buffer. A failure ends the device.
typedef HRESULT(CALLBACK* LPDXUTCALLBACKDEVICECREATED)(IDirect3DDevice9* device,
                                                       const D3DSURFACE_DESC* backBuffer,
                                                       void* userContext);
typedef HRESULT(CALLBACK* LPDXUTCALLBACKDEVICERESET)(IDirect3DDevice9* device,
                                                     const D3DSURFACE_DESC* backBuffer,
                                                     void* userContext);
// Lost: before every reset and before the device is destroyed. Destroyed: before it is released.
typedef void(CALLBACK* LPDXUTCALLBACKDEVICELOST)(void* userContext);
typedef void(CALLBACK* LPDXUTCALLBACKDEVICEDESTROYED)(void* userContext);
// time: seconds since the loop started, without paused spans; elapsedTime: seconds since the
// previous frame, never negative, 0 while the clock is paused.
typedef void(CALLBACK* LPDXUTCALLBACKFRAMEMOVE)(IDirect3DDevice9* device, double time,
                                                float elapsedTime, void* userContext);
typedef void(CALLBACK* LPDXUTCALLBACKFRAMERENDER)(IDirect3DDevice9* device, double time,
                                                  float elapsedTime, void* userContext);
// Sees each window message first; setting *noFurtherProcessing keeps the framework from handling
// it.
typedef LRESULT(CALLBACK* LPDXUTCALLBACKMSGPROC)(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam, bool* noFurtherProcessing,
                                                 void* userContext);

// Called once when the connection to the display is lost for good, from inside the display call
// that found it gone: the program's last chance to record its end. It must make no window, device,
// GL or display call. When it returns the process ends at once with the exit code (1), running no
// exit handlers.
typedef void(CALLBACK* LPDXUTCALLBACKDISPLAYLOST)(void* userContext);

void DXUTSetCallbackDeviceCreated(LPDXUTCALLBACKDEVICECREATED callback,
                                  void* userContext = nullptr);
void DXUTSetCallbackDeviceReset(LPDXUTCALLBACKDEVICERESET callback, void* userContext = nullptr);
void DXUTSetCallbackDeviceLost(LPDXUTCALLBACKDEVICELOST callback, void* userContext = nullptr);
void DXUTSetCallbackDeviceDestroyed(LPDXUTCALLBACKDEVICEDESTROYED callback,
                                    void* userContext = nullptr);
void DXUTSetCallbackMsgProc(LPDXUTCALLBACKMSGPROC callback, void* userContext = nullptr);
void DXUTSetCallbackFrameRender(LPDXUTCALLBACKFRAMERENDER callback, void* userContext = nullptr);
void DXUTSetCallbackFrameMove(LPDXUTCALLBACKFRAMEMOVE callback, void* userContext = nullptr);
void DXUTSetCallbackDisplayLost(LPDXUTCALLBACKDISPLAYLOST callback, void* userContext = nullptr);

// Nothing on this platform reads a command line, shows a message box or has default hot keys;
// handleAltEnter lets Alt+Enter switch between windowed and full screen. Clears the exit code.
HRESULT DXUTInit(bool parseCommandLine, bool handleDefaultHotkeys, bool showMsgBoxOnError,
                 bool handleAltEnter);
// How the cursor behaves in full screen: shown, and held inside the window.
void DXUTSetCursorSettings(bool showCursorWhenFullScreen, bool clipCursorWhenFullScreen);
// The window, still hidden; CW_USEDEFAULT lets the system place it. Fails without a display.
HRESULT DXUTCreateWindow(const wchar_t* title, HINSTANCE instance, HICON icon, HMENU menu, int x,
                         int y);
// Asks for the still hidden window's client size when it differs from the window's, shows it
// without waiting for a window manager to, and makes the device: the acceptability callback per
// candidate back-buffer format, the settings callback on the choice, then device created and reset.
HRESULT DXUTCreateDevice(UINT adapter, bool windowed, int width, int height,
                         LPDXUTCALLBACKISDEVICEACCEPTABLE isDeviceAcceptable,
                         LPDXUTCALLBACKMODIFYDEVICESETTINGS modifyDeviceSettings,
                         void* userContext);
// Runs messages and frames until the window is closed, or destroyed by another program; returns
// at once without a window and device.
HRESULT DXUTMainLoop(HACCEL accelerators = nullptr);

HINSTANCE DXUTGetHINSTANCE();
// The device window; null before DXUTCreateWindow.
HWND DXUTGetHWND();
int DXUTGetExitCode();
// No reference is added; null before a device is made.
IDirect3D9* DXUTGetD3DObject();
IDirect3DDevice9* DXUTGetD3D9Device();
// The settings of the current device.
DXUTDeviceSettings DXUTGetDeviceSettings();

// Writes "file(line): message hr=0x..." to standard error; never shows a message box. Returns hr.
HRESULT DXUTTrace(const char* file, DWORD line, HRESULT hr, const wchar_t* message, bool popup);

// Switches between windowed and full screen, as Alt+Enter does, from what the screen shows, and
// returns without waiting for a window manager. Full screen covers the window's display. Under a
// manager it is the window's full-screen state, whoever sets it: the switch only asks the manager,
// and the device follows the state and the size the manager then gives, one reset per size; a
// manager that gives no full screen within two seconds is traced as refusing it. With none, the
// window takes the display's place and size itself, by one device reset, and back from it its
// area from before.
HRESULT DXUTToggleFullScreen();
// Moves to new device settings: a reset (lost, reset) when the adapter, device type and behaviour
// flags are kept, otherwise, or when the reset fails, a re-creation (lost, destroyed, created,
// reset); nothing when the settings are those the device has, as when a manager is only asked for
// full screen. The callbacks' failures end the device and set the exit code, as at creation. When
// full screen cannot be had (a display larger than the device draws or, without a manager, a
// window that does not cover its display), it fails with a trace before any callback, and the
// window and the device stay as they were.
HRESULT DXUTChangeDevice(const DXUTDeviceSettings* settings);
// Asks the window to close, as the window manager's close button does; the loop then returns.
void DXUTCloseWindow();
// Ends the device (lost, destroyed), then releases the device, Direct3D, the context and the
// window, and forgets every callback and setting but the exit code (which DXUTInit clears); the
// display connection stays until the process ends. Runs by itself at process end; tests call it
// between cases.
void DXUTShutdown();

// Draws lines of text with a font onto the current frame: white at (0, 0) until told otherwise,
// each line one lineHeight below the one before. Made and used inside frame render.
class CDXUTTextHelper
{
public:
    // Neither font nor sprite is owned; either may be null (no font draws nothing).
    CDXUTTextHelper(ID3DXFont* font, ID3DXSprite* sprite, int lineHeight);
    ~CDXUTTextHelper();

    // Bracket the lines: the sprite's Begin and End.
    void Begin();
    void End();
    void SetInsertionPos(int x, int y);
    void SetForegroundColor(D3DXCOLOR colour);
    // One unclipped line with its top left at the insertion point; moves the point down a line.
    HRESULT DrawTextLine(const wchar_t* text);

private:
    ID3DXFont* font;
    ID3DXSprite* sprite;
    int lineHeight;
    int x;
    int y;
    float colour[4];
};
