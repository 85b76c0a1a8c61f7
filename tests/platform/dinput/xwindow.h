// Test helper: a real SDL window on the X server, focused and fed with xdotool, and SDL's event
// pump driven the way the window layer's loop drives it.
#pragma once

#include "platform/win32/windows.h"
#include "tests/support/children.h"

#include <SDL.h>
#include <SDL_syswm.h>
// Xlib's macros that clash with ordinary names.
#undef None
#undef Bool
#undef Status
#undef True
#undef False

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class XWindow
{
public:
    explicit XWindow(const char* title, int x = 100, int y = 100)
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = SDL_CreateWindow(title, x, y, 320, 240, SDL_WINDOW_SHOWN);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window && SDL_GetWindowWMInfo(window, &info))
        {
            xid = static_cast<unsigned long>(info.info.x11.window);
        }
        Pump(100);
    }
    ~XWindow()
    {
        if (window)
        {
            SDL_DestroyWindow(window);
        }
        Pump(20);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    bool Valid() const { return window && xid != 0; }
    // The handle the window layer hands out: the SDL window id.
    HWND Handle() const
    {
        return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(SDL_GetWindowID(window)));
    }
    bool HasFocus() const { return SDL_GetKeyboardFocus() == window; }
    // The serial of the next request on SDL's own X connection: the difference over a span is
    // the number of requests made in it, round trips included.
    unsigned long NextXRequest() const
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        {
            return 0;
        }
        return NextRequest(info.info.x11.display);
    }

    // Gives the window the keyboard focus and waits until SDL has seen it, and then until a
    // press counts: SDL drops one that comes within 10 ms of the focus, as the click that gave it.
    bool Focus()
    {
        if (!Xdo("windowfocus --sync " + std::to_string(xid)) ||
            !PumpUntil([this] { return HasFocus(); }))
        {
            return false;
        }
        const Uint32 focused = SDL_GetTicks();
        return PumpUntil([&] { return SDL_TICKS_PASSED(SDL_GetTicks(), focused + 10); });
    }

    // Pumps SDL's events for about ms milliseconds, dropping them after the watchers saw them.
    static void Pump(int ms)
    {
        const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(ms);
        do
        {
            PumpOnce();
            SDL_Delay(5);
        } while (!SDL_TICKS_PASSED(SDL_GetTicks(), end));
    }
    static void PumpOnce()
    {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Pumps until done() holds, for at most ten seconds: generous, as the machine may be busy.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        const Uint32 end = SDL_GetTicks() + 10000;
        while (!done())
        {
            if (SDL_TICKS_PASSED(SDL_GetTicks(), end))
            {
                return false;
            }
            PumpOnce();
            SDL_Delay(5);
        }
        return true;
    }
    // Pumps until SDL has delivered an event of the type, as PumpUntil.
    static bool PumpUntilSeen(Uint32 type)
    {
        struct Seen
        {
            Uint32 type;
            bool seen;
        } seen{type, false};
        const SDL_EventFilter watch = [](void* data, SDL_Event* event)
        {
            Seen* wanted = static_cast<Seen*>(data);
            wanted->seen = wanted->seen || event->type == wanted->type;
            return 0;
        };
        SDL_AddEventWatch(watch, &seen);
        const bool done = PumpUntil([&] { return seen.seen; });
        SDL_DelEventWatch(watch, &seen);
        return done;
    }

    // Runs xdotool with the arguments, without a shell and under a time limit; true when it
    // succeeded. From the main thread only, as every test here runs.
    static bool Xdo(const std::string& arguments)
    {
        return children::Run(children::Words("xdotool " + arguments), {},
                             std::chrono::milliseconds(10000)) == 0;
    }

    SDL_Window* window = nullptr;
    unsigned long xid = 0;
};
