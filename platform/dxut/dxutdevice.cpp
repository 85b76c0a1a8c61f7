// The window framework's Direct3D device life cycle: creation from settings, reset, re-creation,
// resize and the full-screen switch, each step followed by the program's device callbacks.
#include "platform/dxut/dxut.h"

#include "platform/dxut/dxutinternal.h"
#include "platform/dxut/dxutx11.h"

#include <SDL.h>

using namespace dxut;

namespace
{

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

} // namespace

void dxut::EndDevice()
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
            Trace(__FILE__, __LINE__, "DXUT: the device is still referenced after its release",
                  E_FAIL);
            Fail(DXUTERR_NONZEROREFCOUNT);
        }
    }
}

namespace
{

// The reset callback on the current device; its failure ends the device.
HRESULT ResetDeviceObjects()
{
    D3DSURFACE_DESC backBuffer = BackBufferDescription();
    if (g.deviceReset)
    {
        HRESULT hr = g.deviceReset(g.device, &backBuffer);
        if (FAILED(hr))
        {
            Trace(__FILE__, __LINE__, "DXUT: the device-reset callback failed", hr);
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

// A new device from the settings, whose window mode is applied already: created, then reset.
HRESULT CreateDeviceFromSettings(const DXUTDeviceSettings& settings)
{
    g.settings = settings;
    g.settings.pp.hDeviceWindow = WindowHandle();
    IDirect3DDevice9* device = nullptr;
    HRESULT hr =
        g.direct3D->CreateDevice(g.settings.AdapterOrdinal, g.settings.DeviceType, WindowHandle(),
                                 g.settings.BehaviorFlags, &g.settings.pp, &device);
    if (FAILED(hr) || device == nullptr)
    {
        Trace(__FILE__, __LINE__, "DXUT: CreateDevice failed", FAILED(hr) ? hr : E_FAIL);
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
            Trace(__FILE__, __LINE__, "DXUT: the device-created callback failed", hr);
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

// Lost, then the device's Reset with the new settings, whose window mode is applied already,
// then reset; a failed Reset falls back to a re-creation.
HRESULT ResetDevice(const DXUTDeviceSettings& settings)
{
    LoseDeviceObjects();
    DXUTDeviceSettings wanted = settings;
    wanted.pp.hDeviceWindow = WindowHandle();
    HRESULT hr = g.device->Reset(&wanted.pp);
    if (FAILED(hr))
    {
        Trace(__FILE__, __LINE__, "DXUT: the device's Reset failed; re-creating it", hr);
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

bool Same(const DXUTDeviceSettings& a, const DXUTDeviceSettings& b)
{
    const D3DPRESENT_PARAMETERS& p = a.pp;
    const D3DPRESENT_PARAMETERS& q = b.pp;
    return a.AdapterOrdinal == b.AdapterOrdinal && a.DeviceType == b.DeviceType &&
           a.AdapterFormat == b.AdapterFormat && a.BehaviorFlags == b.BehaviorFlags &&
           p.BackBufferWidth == q.BackBufferWidth && p.BackBufferHeight == q.BackBufferHeight &&
           p.BackBufferFormat == q.BackBufferFormat && p.BackBufferCount == q.BackBufferCount &&
           p.Windowed == q.Windowed && p.EnableAutoDepthStencil == q.EnableAutoDepthStencil &&
           p.AutoDepthStencilFormat == q.AutoDepthStencilFormat && p.Flags == q.Flags &&
           p.FullScreen_RefreshRateInHz == q.FullScreen_RefreshRateInHz &&
           p.PresentationInterval == q.PresentationInterval;
}

} // namespace

void dxut::ResizeBackBuffer(int width, int height)
{
    if (g.device == nullptr || width <= 0 || height <= 0)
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
    int shownWidth = 0;
    int shownHeight = 0;
    ReportedClientSize(&shownWidth, &shownHeight);
    if (windowed && width > 0 && height > 0 && (width != shownWidth || height != shownHeight))
    {
        ResizeWindow(width, height);
    }
    if (g.context == nullptr)
    {
        g.context = SDL_GL_CreateContext(g.window);
        if (g.context == nullptr)
        {
            TraceSdl(__FILE__, __LINE__, "DXUT: no GL context");
            Fail(DXUTERR_NODIRECT3D);
            return E_FAIL;
        }
    }
    SDL_GL_MakeCurrent(g.window, g.context);
    if (g.maxBackBufferWidth <= 0 && g.maxBackBufferHeight <= 0)
    {
        ReadDeviceLimits();
    }
    // Shown once window managers can know its largest size.
    ShowWindow();
    if (g.direct3D == nullptr)
    {
        g.direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        if (g.direct3D == nullptr)
        {
            Trace(__FILE__, __LINE__, "DXUT: no Direct3D", E_FAIL);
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
        Trace(__FILE__, __LINE__, "DXUT: no device on the adapter", E_FAIL);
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
        Trace(__FILE__, __LINE__, "DXUT: no acceptable back-buffer format", E_FAIL);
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
    // Nothing draws with stencil; the window's GL context is made to match (dxutwindow.cpp).
    settings.pp.AutoDepthStencilFormat = D3DFMT_D24X8;
    settings.pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    if (modifyDeviceSettings != nullptr && !modifyDeviceSettings(&settings, &caps, userContext))
    {
        Trace(__FILE__, __LINE__, "DXUT: the program turned the device settings down", E_FAIL);
        Fail(DXUTERR_NOCOMPATIBLEDEVICES);
        return E_FAIL;
    }
    // Full screen that cannot be had leaves a windowed device: the program can still be played.
    ApplyWindowMode(&settings.pp);
    return CreateDeviceFromSettings(settings);
}

HRESULT DXUTChangeDevice(const DXUTDeviceSettings* settings)
{
    if (settings == nullptr || g.direct3D == nullptr || g.window == nullptr)
    {
        return E_INVALIDARG;
    }
    // The window changes first: when it cannot take the new mode, the device stays as it is.
    DXUTDeviceSettings wanted = *settings;
    if (!ApplyWindowMode(&wanted.pp))
    {
        return E_FAIL;
    }
    // As when a window manager is only asked for full screen: the device follows its answer.
    if (g.device != nullptr && Same(wanted, g.settings))
    {
        return S_OK;
    }
    if (g.device != nullptr && wanted.AdapterOrdinal == g.settings.AdapterOrdinal &&
        wanted.DeviceType == g.settings.DeviceType &&
        wanted.BehaviorFlags == g.settings.BehaviorFlags)
    {
        return ResetDevice(wanted);
    }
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
        // Whatever size the window has once it is windowed again.
        settings.pp.BackBufferWidth = 0;
        settings.pp.BackBufferHeight = 0;
    }
    return DXUTChangeDevice(&settings);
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
