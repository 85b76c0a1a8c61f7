// The framework's window as X sees it, and what a window manager, a second program or a user does
// to it: read its title, size and place, close it, take the focus away, or drive it with xdotool.
#pragma once

#include "platform/dxut/dxut.h"
#include "tests/support/children.h"
#include "tests/support/xproperty.h"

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

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// Runs xdotool with the arguments on the test's display, never for more than thirty seconds; true
// when it succeeded.
inline bool XDoTool(const std::string& arguments)
{
    return children::Run(children::Words("xdotool " + arguments), {},
                         std::chrono::milliseconds(30000)) == 0;
}

inline bool XDoTool(const std::string& verb, Window window, const std::string& rest = "")
{
    return XDoTool(verb + " " + std::to_string(window) + (rest.empty() ? "" : " " + rest));
}

// Makes the root window claim, by the standard's properties, a running window manager whose check
// window is check, offering full screen or not.
inline void ClaimWindowManager(Display* display, Window check, bool offersFullScreen)
{
    Window root = DefaultRootWindow(display);
    Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", 0);
    unsigned char* self = reinterpret_cast<unsigned char*>(&check);
    XChangeProperty(display, root, supporting, XA_WINDOW, 32, PropModeReplace, self, 1);
    XChangeProperty(display, check, supporting, XA_WINDOW, 32, PropModeReplace, self, 1);
    Atom supported[] = {XInternAtom(display, "_NET_WM_STATE", 0),
                        XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", 0)};
    XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", 0), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(supported),
                    offersFullScreen ? 2 : 1);
}

inline void ForgetWindowManagersClaim(Display* display)
{
    Window root = DefaultRootWindow(display);
    XDeleteProperty(display, root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", 0));
    XDeleteProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", 0));
}

// A client connection of the test's own, as a window manager or another program holds.
class Client
{
public:
    Client() : display(XOpenDisplay(nullptr)), other(0) {}
    ~Client()
    {
        if (display != nullptr)
        {
            ForgetWindowManager();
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

    // The window the window is transient for, 0 for none.
    Window TransientFor(Window window)
    {
        Window owner = 0;
        return XGetTransientForHint(display, window, &owner) != 0 ? owner : 0;
    }

    // The largest client size the window tells window managers, "none" when it tells none.
    std::string LargestSize(Window window)
    {
        XSizeHints hints = {};
        long supplied = 0;
        if (XGetWMNormalHints(display, window, &hints, &supplied) == 0 ||
            (hints.flags & PMaxSize) == 0)
        {
            return "none";
        }
        return std::to_string(hints.max_width) + "x" + std::to_string(hints.max_height);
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
    // offers full screen, and then destroys the claim's window, as a manager does that ends
    // without cleaning up; until ForgetWindowManager.
    void LeaveGoneWindowManagersClaim()
    {
        Window root = DefaultRootWindow(display);
        Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        ClaimWindowManager(display, check, true);
        XDestroyWindow(display, check);
        XSync(display, 0);
    }

    void ForgetWindowManager()
    {
        ForgetWindowManagersClaim(display);
        XSync(display, 0);
    }

    // As another program sizes a window, through the window manager if one runs.
    void Resize(Window window, unsigned width, unsigned height)
    {
        XResizeWindow(display, window, width, height);
        XSync(display, 0);
    }

    // Takes the window's resizes, as only one program may, or gives them back.
    void TakeResizes(Window window, bool take)
    {
        XSelectInput(display, window, take ? ResizeRedirectMask : NoEventMask);
        XSync(display, 0);
    }

    // The window's attributes that tell who may configure it: whether it bypasses window managers,
    // and whether any client takes its resizes.
    bool OverrideRedirect(Window window)
    {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(display, window, &attributes);
        return attributes.override_redirect != 0;
    }
    bool ResizesTaken(Window window)
    {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(display, window, &attributes);
        return (attributes.all_event_masks & ResizeRedirectMask) != 0;
    }

    // Whether some client holds SubstructureRedirect on the root: a window manager runs.
    bool ManagerRuns()
    {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(display, DefaultRootWindow(display), &attributes);
        return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    }

    // Whether the window's full-screen state holds.
    bool FullScreenState(Window window)
    {
        const std::vector<unsigned long> states = xproperty::Items(
            display, window, XInternAtom(display, "_NET_WM_STATE", 0), XA_ATOM, 64);
        const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", 0);
        return std::find(states.begin(), states.end(), fullScreen) != states.end();
    }

    // As another program destroys a window it does not own.
    void DestroyWindow(Window window)
    {
        XDestroyWindow(display, window);
        XSync(display, 0);
    }

    bool Viewable(Window window)
    {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(display, window, &attributes);
        return attributes.map_state == IsViewable;
    }

    // The window that holds the keyboard focus: 0 for none, PointerRoot, or a window.
    Window Focus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }

    // Gives the keyboard focus to a window, or to nobody with 0 or PointerRoot.
    void SetFocus(Window window)
    {
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, 0);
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
};

// How the test's window manager behaves.
struct ManagerKind
{
    // It claims the full-screen state by the standard's properties.
    bool claimsFullScreen = false;
    // It puts each window it maps into a frame of its own, 20 pixels under the frame's top, and
    // the server gives the window back to the root when the manager ends.
    bool frames = false;
    // It maps a window that asks to be mapped; otherwise only when the test says so.
    bool maps = true;
    // It drops this many of a window's first map requests, as a manager just started may.
    int dropsMapRequests = 0;
    // It takes a window that asks to be mapped on minimised, by WM_STATE, and leaves it unmapped.
    bool takesOnMinimised = false;
};

// A window manager of the test's own, on a connection and a thread of its own. It holds
// SubstructureRedirect on the root window as every manager does, and carries out no client's own
// configure request, as a tiling manager keeps its tiles: it records the size requests instead,
// with the requests for the full-screen state, and answers none of them. It places a window, sets
// its state or sends it a configure event only when the test says so, as its own keys would.
class Manager
{
public:
    explicit Manager(ManagerKind kind = {}) : kind(kind), display(XOpenDisplay(nullptr))
    {
        if (display == nullptr)
        {
            return;
        }
        Window root = DefaultRootWindow(display);
        XSync(display, 0);
        refused = false;
        XErrorHandler previous = XSetErrorHandler(NoteRefusal);
        XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(display, 0);
        XSetErrorHandler(previous);
        if (refused)
        {
            return;
        }
        check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        ClaimWindowManager(display, check, kind.claimsFullScreen);
        XSync(display, 0);
        stateAtom = XInternAtom(display, "_NET_WM_STATE", 0);
        fullScreenAtom = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", 0);
        running = true;
        thread = std::thread([this] { Run(); });
    }

    // Ends as a manager that is killed does: its connection closes and its windows go with it. Its
    // claim is taken away too, so that the next case starts without it.
    ~Manager()
    {
        if (running)
        {
            Do([this](Display*) { stop = true; });
            thread.join();
            ForgetWindowManagersClaim(display);
        }
        if (display != nullptr)
        {
            XCloseDisplay(display);
        }
    }

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // It holds the redirect: no other manager ran.
    bool Running() const { return running; }

    // Gives the window a place and size as a manager does, carried out at once.
    void Place(Window window, int x, int y, int width, int height)
    {
        Do(
            [=](Display* manager)
            {
                XMoveResizeWindow(manager, window, x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
                XSync(manager, 0);
            });
    }

    // Gives the window its full-screen state or takes it away, as the manager's own key does,
    // without changing its place or size.
    void SetFullScreen(Window window, bool fullScreen)
    {
        Do(
            [=](Display* manager)
            {
                if (fullScreen)
                {
                    XChangeProperty(manager, window, stateAtom, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&fullScreenAtom), 1);
                }
                else
                {
                    XChangeProperty(manager, window, stateAtom, XA_ATOM, 32, PropModeReplace,
                                    nullptr, 0);
                }
                XSync(manager, 0);
            });
    }

    // Tells the window it has a place and size that the server has not given it, as a manager
    // reports a size before it makes it.
    void ReportSize(Window window, int width, int height)
    {
        Do(
            [=](Display* manager)
            {
                XEvent event = {};
                event.xconfigure.type = ConfigureNotify;
                event.xconfigure.event = window;
                event.xconfigure.window = window;
                event.xconfigure.width = width;
                event.xconfigure.height = height;
                XSendEvent(manager, window, 0, StructureNotifyMask, &event);
                XSync(manager, 0);
            });
    }

    // Maps a window that it held back.
    void Map(Window window)
    {
        Do(
            [=](Display* manager)
            {
                XMapWindow(manager, window);
                XSync(manager, 0);
            });
    }

    // How many times the window asked to be mapped.
    int MapRequests(Window window)
    {
        int count = 0;
        Do([&](Display*) { count = mapRequests.count(window) != 0 ? mapRequests[window] : 0; });
        return count;
    }

    // What the window asked of it so far, in order: "size WIDTHxHEIGHT", "full screen add" and
    // "full screen remove".
    std::vector<std::string> Requests(Window window)
    {
        std::vector<std::string> of;
        Do(
            [&](Display*)
            {
                for (const auto& request : requests)
                {
                    if (request.first == window)
                    {
                        of.push_back(request.second);
                    }
                }
            });
        return of;
    }

private:
    static int NoteRefusal(Display*, XErrorEvent*)
    {
        refused = true;
        return 0;
    }

    // Runs the work on the manager's thread, between two of its events, and waits for it.
    void Do(const std::function<void(Display*)>& work)
    {
        std::unique_lock<std::mutex> lock(mutex);
        pending = &work;
        woken.notify_all();
        woken.wait(lock, [this] { return pending == nullptr; });
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop)
        {
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
                Handle(event);
            }
            if (pending != nullptr)
            {
                (*pending)(display);
                pending = nullptr;
                woken.notify_all();
            }
            woken.wait_for(lock, std::chrono::milliseconds(2));
        }
    }

    void Handle(const XEvent& event)
    {
        if (event.type == MapRequest)
        {
            const Window window = event.xmaprequest.window;
            const int seen = ++mapRequests[window];
            if (kind.takesOnMinimised)
            {
                const Atom state = XInternAtom(display, "WM_STATE", 0);
                const long iconic[2] = {IconicState, 0};
                XChangeProperty(display, window, state, state, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(iconic), 2);
                XFlush(display);
            }
            if (!kind.maps || kind.takesOnMinimised || seen <= kind.dropsMapRequests)
            {
                return;
            }
            if (kind.frames)
            {
                XWindowAttributes attributes = {};
                XGetWindowAttributes(display, window, &attributes);
                const Window frame =
                    XCreateSimpleWindow(display, DefaultRootWindow(display), attributes.x,
                                        attributes.y, static_cast<unsigned>(attributes.width),
                                        static_cast<unsigned>(attributes.height + 20), 0, 0, 0);
                XAddToSaveSet(display, window);
                XReparentWindow(display, window, frame, 0, 20);
                XMapWindow(display, frame);
            }
            XMapWindow(display, window);
            XFlush(display);
        }
        else if (event.type == ConfigureRequest &&
                 (event.xconfigurerequest.value_mask & (CWWidth | CWHeight)) != 0)
        {
            requests.push_back({event.xconfigurerequest.window,
                                "size " + std::to_string(event.xconfigurerequest.width) + "x" +
                                    std::to_string(event.xconfigurerequest.height)});
        }
        else if (event.type == ClientMessage && event.xclient.message_type == stateAtom)
        {
            const bool fullScreen = static_cast<Atom>(event.xclient.data.l[1]) == fullScreenAtom ||
                                    static_cast<Atom>(event.xclient.data.l[2]) == fullScreenAtom;
            const long change = event.xclient.data.l[0];
            requests.push_back(
                {event.xclient.window,
                 std::string(fullScreen ? "full screen " : "state ") + (change == 1   ? "add"
                                                                        : change == 0 ? "remove"
                                                                                      : "toggle")});
        }
    }

    ManagerKind kind;
    Display* display;
    Window check = 0;
    Atom stateAtom = 0;
    Atom fullScreenAtom = 0;
    bool running = false;
    bool stop = false;
    std::vector<std::pair<Window, std::string>> requests;
    std::map<Window, int> mapRequests;
    std::mutex mutex;
    std::condition_variable woken;
    const std::function<void(Display*)>* pending = nullptr;
    std::thread thread;
    static inline bool refused = false;
};

} // namespace xwindow
