// The window framework's core on SDL2: its state, the callbacks it holds, the frame loop with its
// clock, the exit code, the trace and the shutdown at process end.
#include "platform/dxut/dxut.h"

#include "platform/dxut/dxutinternal.h"
#include "platform/dxut/dxutx11.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dxut
{

Framework g;

void Trace(const char* file, DWORD line, const std::string& what, HRESULT hr)
{
    std::wstring wide(what.begin(), what.end());
    DXUTTrace(file, line, hr, wide.c_str(), false);
}

void TraceSdl(const char* file, DWORD line, const char* what)
{
    Trace(file, line, std::string(what) + ": " + SDL_GetError(), E_FAIL);
    SDL_ClearError();
}

void Fail(int code)
{
    if (g.exitCode == 0 || g.exitCode == DXUTERR_REFERENCEDEVICE)
    {
        g.exitCode = code;
    }
}

int Limit(int size, int limit)
{
    return limit > 0 && size > limit ? limit : size;
}

double Now()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

void SetExitHandler()
{
    if (!g.exitHandlerSet)
    {
        g.exitHandlerSet = true;
        std::atexit(DXUTShutdown);
    }
}

void UpdatePause()
{
    bool paused = g.pausedMinimised || g.pausedInactive;
    g.clockPaused = paused;
    g.renderingPaused = paused;
}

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

} // namespace dxut

using namespace dxut;

namespace
{

void Present()
{
    SDL_GL_SwapWindow(g.window);
}

// One frame: move, then render unless rendering is paused, then present. False when nothing was
// drawn.
bool RunFrame()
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
    if (g.renderingPaused || g.device == nullptr || g.quit || !WindowFitsDevice())
    {
        return false;
    }
    if (g.frameRender)
    {
        g.frameRender(g.device, g.time, elapsed);
    }
    Present();
    return true;
}

// A paint while rendering is paused draws the frame as it stands, without moving it.
void RenderFrameAlone()
{
    if (g.device == nullptr || !WindowFitsDevice())
    {
        return;
    }
    if (g.frameRender)
    {
        g.frameRender(g.device, g.time, 0.0f);
    }
    Present();
}

} // namespace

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
    IgnoreBrokenPipes();
    SetExitHandler();
    return S_OK;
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
        QuitOnHangUp();
        SDL_Event event;
        while (!g.quit && SDL_PollEvent(&event))
        {
            HandleEvent(event);
        }
        if (g.quit)
        {
            break;
        }
        FollowWindowState();
        if (g.quit)
        {
            break;
        }
        if (g.paintPending)
        {
            g.paintPending = false;
            if (g.renderingPaused)
            {
                RenderFrameAlone();
            }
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
        if (!RunFrame() && g.device != nullptr && !g.quit)
        {
            // Minimised, or a window too large to draw into: frames go on, the clock stopped
            // while minimised, but no faster than messages need.
            SDL_WaitEventTimeout(nullptr, 50);
        }
    }
    // The window goes away as it would on Windows; the device stays until shutdown.
    ForgetDestroyedWindow(g.window);
    SDL_HideWindow(g.window);
    return g.device != nullptr ? S_OK : E_FAIL;
}

HINSTANCE DXUTGetHINSTANCE()
{
    return g.instance != nullptr ? g.instance : GetModuleHandleW(nullptr);
}

int DXUTGetExitCode()
{
    return g.exitCode;
}

HRESULT DXUTTrace(const char* file, DWORD line, HRESULT hr, const wchar_t* message, bool)
{
    std::fprintf(stderr, "%s(%lu): %s hr=0x%08lx\n", file != nullptr ? file : "",
                 static_cast<unsigned long>(line), dxut::ToUtf8(message).c_str(),
                 static_cast<unsigned long>(static_cast<DWORD>(hr)));
    std::fflush(stderr);
    return hr;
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
        // Followed still, so that X's errors about a window another program destroyed are the
        // expected ones.
        SDL_DestroyWindow(g.window);
        StopFollowingWindow();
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
