// The framework's window as X sees it, and what a window manager, a second program or a user does
// to it: read its title, size and place, close it, take the focus away, or drive it with xdotool.
#pragma once

#include "platform/dxut/dxut.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Xlib's short macro names clash with the test framework's own names.
#undef Bool
#undef None
#undef Status
#undef True
#undef False

#include <cstdint>
#include <cstdlib>
#include <string>

namespace xwindow
{

// The X window behind a framework window handle; 0 when there is none.
inline Window Of(HWND handle)
{
    SDL_Window* window =
        SDL_GetWindowFromID(static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(handle)));
    if (window == nullptr)
    {
        return 0;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        return 0;
    }
    return info.info.x11.window;
}

// Waits until the X server has carried out every request the framework made, its last frame's
// picture among them.
inline void Sync(HWND handle)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window =
        SDL_GetWindowFromID(static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(handle)));
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    {
        XSync(info.info.x11.display, 0);
    }
}

// Runs xdotool with the arguments, never for more than five seconds; true when it succeeded.
inline bool XDoTool(const std::string& arguments)
{
    std::string command = "timeout 5 xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline bool XDoTool(const std::string& verb, Window window, const std::string& rest = "")
{
    return XDoTool(verb + " " + std::to_string(window) + (rest.empty() ? "" : " " + rest));
}

// A client connection of the test's own, as a window manager or another program holds.
class Client
{
public:
    Client() : display(XOpenDisplay(nullptr)), other(0), check(0) {}
    ~Client()
    {
        if (display != nullptr)
        {
            ForgetWindowManager();
            EndClaimingWindowManager();
            if (other != 0)
            {
                XDestroyWindow(display, other);
            }
            XCloseDisplay(display);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return display != nullptr; }

    std::string Title(Window window)
    {
        char* name = nullptr;
        std::string title;
        if (XFetchName(display, window, &name) != 0 && name != nullptr)
        {
            title = name;
            XFree(name);
        }
        return title;
    }

    // The client area: X's window is the area inside any frame.
    void ClientSize(Window window, int* width, int* height)
    {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(display, window, &attributes);
        *width = attributes.width;
        *height = attributes.height;
    }

    // Where the client area is on the screen and how big, as "WIDTHxHEIGHT+X+Y".
    std::string Geometry(Window window)
    {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(display, window, &attributes);
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return std::to_string(attributes.width) + "x" + std::to_string(attributes.height) + "+" +
               std::to_string(x) + "+" + std::to_string(y);
    }

    // Makes the root window claim, by the standard's properties, a running window manager that
    // offers full screen, though nobody ever carries a request out; until ForgetWindowManager.
    void ClaimSilentWindowManager()
    {
        Window root = DefaultRootWindow(display);
        if (check == 0)
        {
            check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        }
        Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", 0);
        unsigned char* self = reinterpret_cast<unsigned char*>(&check);
        XChangeProperty(display, root, supporting, XA_WINDOW, 32, PropModeReplace, self, 1);
        XChangeProperty(display, check, supporting, XA_WINDOW, 32, PropModeReplace, self, 1);
        Atom supported[] = {XInternAtom(display, "_NET_WM_STATE", 0),
                            XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", 0)};
        XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", 0), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(supported), 2);
        XSync(display, 0);
    }

    // As a window manager that ends without cleaning up: the claim stays, its window is gone.
    void EndClaimingWindowManager()
    {
        if (check != 0)
        {
            XDestroyWindow(display, check);
            check = 0;
            XSync(display, 0);
        }
    }

    void ForgetWindowManager()
    {
        Window root = DefaultRootWindow(display);
        XDeleteProperty(display, root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", 0));
        XDeleteProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", 0));
        XSync(display, 0);
    }

    bool Viewable(Window window)
    {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(display, window, &attributes);
        return attributes.map_state == IsViewable;
    }

    // What a window manager's close button sends.
    void SendDeleteWindow(Window window)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", 0);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", 0));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, 0, NoEventMask, &event);
        XFlush(display);
    }

    // Maps a small window of this client and gives it the keyboard focus, as another program does.
    void FocusOtherWindow()
    {
        if (other == 0)
        {
            Window root = DefaultRootWindow(display);
            other = XCreateSimpleWindow(display, root, 900, 0, 64, 64, 0, 0, 0);
            XSelectInput(display, other, StructureNotifyMask);
            XMapWindow(display, other);
            XEvent event;
            do
            {
                XWindowEvent(display, other, StructureNotifyMask, &event);
            } while (event.type != MapNotify);
        }
        XSetInputFocus(display, other, RevertToPointerRoot, CurrentTime);
        XSync(display, 0);
    }

private:
    Display* display;
    Window other;
    Window check;
};

} // namespace xwindow
