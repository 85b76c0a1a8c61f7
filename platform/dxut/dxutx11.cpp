// The window framework's direct questions and requests to the X server: a window's real geometry
// and full-screen state and the events that report them, whether a window manager runs; while
// none runs, the window's size kept to what the device draws; and X errors survived.
#include "platform/dxut/dxutx11.h"

#include "platform/dxut/dxutinternal.h"
#include "platform/x11/sdlwindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// The window whose size and state X reports to this program, the largest size the device draws,
// and whether other programs' resizes of it come to this program now.
struct Followed
{
    Display* display;
    Window window;
    Atom state;
    Atom fullScreenState;
    Atom managerState;
    int maxWidth;
    int maxHeight;
    int width;
    int height;
    bool fullScreen;
    // Its place, size or state may have changed since the frame loop last looked.
    bool changed;
    bool redirected;
    bool destroyed;
    // Asked to show and not yet taken on by anyone: mapped again now and then, as a manager that
    // has just started may drop a map request. nextShowAsk: when, on the performance counter.
    bool showAsked;
    double nextShowAsk;
    bool notShownTraced;
    // The window lost the focus or was unmapped since the frame loop last looked: with no manager
    // left, the focus may have fallen to nobody.
    bool focusMayBeLost;
};
Followed followed = {};
int systemEventsBefore = SDL_DISABLE;

bool errorSeen = false;

void NoteDestroyed()
{
    if (!followed.destroyed)
    {
        followed.destroyed = true;
        dxut::Trace(__FILE__, __LINE__, "DXUT: the window was destroyed by another program",
                    E_FAIL);
    }
}

int NoteErrors(Display*, XErrorEvent*)
{
    errorSeen = true;
    return 0;
}

// Makes the requests with their errors kept from the framework's own handler, which traces them;
// true when none failed. Only one program may take a window's resizes, and the window may be
// gone.
template <typename Requests> bool WithoutErrors(Display* display, Requests requests)
{
    XSync(display, False);
    errorSeen = false;
    XErrorHandler previous = XSetErrorHandler(NoteErrors);
    requests();
    XSync(display, False);
    XSetErrorHandler(previous);
    return !errorSeen;
}

// Called by Xlib for every X error of the process, from inside the call that read it: it may make
// no request. A window destroyed by another program fails every request that names it; the frame
// loop then ends.
int TraceXError(Display* display, XErrorEvent* error)
{
    const bool aboutTheWindow = followed.window != 0 && error->resourceid == followed.window;
    if (aboutTheWindow &&
        (followed.destroyed || error->error_code == BadWindow || error->error_code == BadDrawable))
    {
        NoteDestroyed();
        return 0;
    }
    char what[128] = "";
    XGetErrorText(display, error->error_code, what, sizeof what);
    char request[128] = "an extension's";
    if (error->request_code < 128)
    {
        const std::string number = std::to_string(error->request_code);
        XGetErrorDatabaseText(display, "XRequest", number.c_str(), "", request, sizeof request);
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "DXUT: X error %s on request %d.%d (%s), resource 0x%lx; the program goes on",
                  what, error->request_code, error->minor_code, request,
                  static_cast<unsigned long>(error->resourceid));
    dxut::Trace(__FILE__, __LINE__, line, E_FAIL);
    return 0;
}

bool ManagerRuns(Display* display)
{
    XWindowAttributes root = {};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
}

bool Fits(int width, int height)
{
    return dxut::Limit(width, followed.maxWidth) == width &&
           dxut::Limit(height, followed.maxHeight) == height;
}

void ResizeWithin(int width, int height)
{
    XResizeWindow(followed.display, followed.window,
                  static_cast<unsigned int>(dxut::Limit(width, followed.maxWidth)),
                  static_cast<unsigned int>(dxut::Limit(height, followed.maxHeight)));
}

// The driver reads the window's size for itself at the first drawing of each frame, and a frame
// drawn into a window far larger than it draws ends the process. Another program's resize could
// land between the frame's events and its drawing, so while no manager runs the server carries
// out none: they come to this program as requests.
void RedirectResizes(bool take)
{
    XWindowAttributes attributes = {};
    if (XGetWindowAttributes(followed.display, followed.window, &attributes) == 0)
    {
        return;
    }
    const long mask = attributes.your_event_mask & ~ResizeRedirectMask;
    const bool done = WithoutErrors(followed.display,
                                    [&] {
                                        XSelectInput(followed.display, followed.window,
                                                     take ? mask | ResizeRedirectMask : mask);
                                    });
    followed.redirected = take && done;
}

// Takes the newest of the resize requests that have come already; false when none has.
bool NewestRequest(int* width, int* height)
{
    bool found = false;
    XEvent request;
    while (XCheckTypedWindowEvent(followed.display, followed.window, ResizeRequest, &request))
    {
        *width = request.xresizerequest.width;
        *height = request.xresizerequest.height;
        found = true;
    }
    return found;
}

// A manager runs: its resizes must reach the window. Those that came to this program already may
// be the manager's own, as it sizes the windows it takes on, so the newest is carried out as
// asked; made the plain way it would go to the manager as a new request of this program's, which
// a tiling manager answers by keeping its own idea of the size. The server waits meanwhile, so
// that no request comes in between and none is left to act afterwards.
void HandOverToManager(bool pending, int width, int height)
{
    Display* display = followed.display;
    XGrabServer(display);
    XSync(display, False);
    pending = NewestRequest(&width, &height) || pending;
    if (pending)
    {
        XSetWindowAttributes attributes = {};
        attributes.override_redirect = True;
        XChangeWindowAttributes(display, followed.window, CWOverrideRedirect, &attributes);
        ResizeWithin(width, height);
        attributes.override_redirect = False;
        XChangeWindowAttributes(display, followed.window, CWOverrideRedirect, &attributes);
    }
    RedirectResizes(false);
    XUngrabServer(display);
    XFlush(display);
}

// Other programs' resizes come to this program while no manager runs, as far as it has seen.
void FollowManager()
{
    const bool manager = ManagerRuns(followed.display);
    if (manager && followed.redirected)
    {
        HandOverToManager(false, 0, 0);
    }
    else if (!manager && !followed.redirected)
    {
        RedirectResizes(true);
    }
}

bool Usable()
{
    return followed.display != nullptr && !followed.destroyed;
}

bool ReadFullScreenState(std::vector<Atom>* states)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool fullScreen = false;
    if (XGetWindowProperty(followed.display, followed.window, followed.state, 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        if (type == XA_ATOM && format == 32)
        {
            const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
            {
                fullScreen = fullScreen || values[i] == followed.fullScreenState;
                if (states != nullptr)
                {
                    states->push_back(static_cast<Atom>(values[i]));
                }
            }
        }
        XFree(data);
    }
    return fullScreen;
}

// Sees the window's X events as SDL reads them, in the server's order. SDL itself takes the
// reparenting and mapping that follow an unmap without passing them on.
int SDLCALL WatchEvents(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr ||
        event->syswm.msg->subsystem != SDL_SYSWM_X11 || followed.display == nullptr ||
        followed.destroyed)
    {
        return 1;
    }
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.xany.window != followed.window)
    {
        return 1;
    }
    switch (x.type)
    {
    case ConfigureNotify:
        // A manager tells the window's place in a report of its own.
        followed.changed = true;
        // A manager's own report of a size may come before the server has it; only the server's
        // counts.
        if (x.xconfigure.event == followed.window && !x.xconfigure.send_event)
        {
            followed.width = x.xconfigure.width;
            followed.height = x.xconfigure.height;
            // Larger than the device draws, while the resizes do not come here: a manager that
            // kept to the size hints has gone, or the redirect was refused.
            if (!Fits(followed.width, followed.height) && !followed.redirected &&
                !ManagerRuns(followed.display))
            {
                RedirectResizes(true);
                ResizeWithin(followed.width, followed.height);
                XFlush(followed.display);
            }
        }
        break;
    case ResizeRequest:
        if (followed.redirected)
        {
            if (ManagerRuns(followed.display))
            {
                HandOverToManager(true, x.xresizerequest.width, x.xresizerequest.height);
            }
            else
            {
                ResizeWithin(x.xresizerequest.width, x.xresizerequest.height);
                XFlush(followed.display);
            }
        }
        break;
    case UnmapNotify:
        // A manager that frames its windows takes a shown window on, or gives it back as it
        // ends, by unmapping and reparenting it.
        if (x.xunmap.event == followed.window)
        {
            followed.changed = true;
            followed.focusMayBeLost = true;
            FollowManager();
        }
        break;
    case PropertyNotify:
        if (x.xproperty.atom == followed.state)
        {
            followed.changed = true;
            followed.fullScreen = ReadFullScreenState(nullptr);
        }
        break;
    case MapNotify:
        // Shown once: from now on any unmap is the manager's or the player's to make.
        followed.showAsked = false;
        break;
    case FocusOut:
        followed.focusMayBeLost = true;
        break;
    case DestroyNotify:
        NoteDestroyed();
        break;
    default:
        break;
    }
    return 1;
}

} // namespace

void dxut::FollowWindow(SDL_Window* window)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11::WindowOf(window, &display, &xWindow))
    {
        return;
    }
    if (followed.display == nullptr)
    {
        systemEventsBefore = SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_AddEventWatch(WatchEvents, nullptr);
    }
    followed = {};
    followed.display = display;
    followed.window = xWindow;
    followed.state = XInternAtom(display, "_NET_WM_STATE", False);
    followed.fullScreenState = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    followed.managerState = XInternAtom(display, "WM_STATE", False);
    // Where the server lacks the decoration hints' atom, SDL marks a window's border by making it
    // transient for the root window, and tiling managers float transient windows as dialogs.
    XDeleteProperty(display, xWindow, XA_WM_TRANSIENT_FOR);
    followed.fullScreen = ReadFullScreenState(nullptr);
    followed.changed = true;
    SDL_Rect area = {};
    XClientArea(&area);
    FollowManager();
}

void dxut::StopFollowingWindow()
{
    if (followed.display != nullptr)
    {
        // Errors still to come about a window that is gone are expected ones.
        XSync(followed.display, False);
        SDL_DelEventWatch(WatchEvents, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, systemEventsBefore);
        followed = {};
    }
}

bool dxut::XClientArea(SDL_Rect* area)
{
    if (!Usable())
    {
        return false;
    }
    Display* display = followed.display;
    XSync(display, False);
    XWindowAttributes attributes = {};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (XGetWindowAttributes(display, followed.window, &attributes) == 0 ||
        !XTranslateCoordinates(display, followed.window, attributes.root, 0, 0, &x, &y, &child))
    {
        return false;
    }
    *area = {x, y, attributes.width, attributes.height};
    followed.width = attributes.width;
    followed.height = attributes.height;
    return true;
}

bool dxut::ReportedSize(int* width, int* height)
{
    if (followed.display == nullptr)
    {
        return false;
    }
    *width = followed.width;
    *height = followed.height;
    return true;
}

bool dxut::ReportedFullScreen()
{
    return followed.fullScreen;
}

bool dxut::WindowChanged()
{
    const bool changed = followed.changed;
    followed.changed = false;
    return changed;
}

void dxut::ForgetDestroyedWindow(SDL_Window* window)
{
    if (followed.display == nullptr || !followed.destroyed ||
        (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0)
    {
        return;
    }
    // Asked to hide a window it counts shown, SDL waits for its unmap, which a window already gone
    // never gets: SDL is told of one, as if the server had sent it.
    XEvent unmap = {};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = followed.display;
    unmap.xunmap.event = followed.window;
    unmap.xunmap.window = followed.window;
    XPutBackEvent(followed.display, &unmap);
    SDL_PumpEvents();
}

void dxut::NoteDisplayChanged()
{
    followed.changed = true;
}

bool dxut::WindowDestroyed()
{
    return followed.destroyed;
}

bool dxut::WindowManagerRuns()
{
    return followed.display != nullptr && ManagerRuns(followed.display);
}

void dxut::RequestFullScreenState(bool fullScreen)
{
    if (!Usable())
    {
        return;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = followed.window;
    event.xclient.message_type = followed.state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullScreen ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(followed.fullScreenState);
    // Asked by an application.
    event.xclient.data.l[3] = 1;
    XSendEvent(followed.display, DefaultRootWindow(followed.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(followed.display);
}

void dxut::SetFullScreenState(bool fullScreen)
{
    if (!Usable())
    {
        return;
    }
    std::vector<Atom> states;
    ReadFullScreenState(&states);
    states.erase(std::remove(states.begin(), states.end(), followed.fullScreenState), states.end());
    if (fullScreen)
    {
        states.push_back(followed.fullScreenState);
    }
    XChangeProperty(followed.display, followed.window, followed.state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
    XFlush(followed.display);
    followed.fullScreen = fullScreen;
}

void dxut::SetLargestSize(int width, int height)
{
    if (!Usable())
    {
        return;
    }
    followed.maxWidth = width;
    followed.maxHeight = height;
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
    {
        return;
    }
    long supplied = 0;
    if (XGetWMNormalHints(followed.display, followed.window, hints, &supplied) == 0)
    {
        hints->flags = 0;
    }
    hints->flags |= PMaxSize;
    hints->max_width = width;
    hints->max_height = height;
    XSetWMNormalHints(followed.display, followed.window, hints);
    XFree(hints);
    XFlush(followed.display);
}

namespace
{

// Maps the window above the others; with no manager the server shows it at once, and nobody else
// gives it the focus.
void MapAndFocus()
{
    const bool manager = ManagerRuns(followed.display);
    XMapRaised(followed.display, followed.window);
    if (!manager)
    {
        XSetInputFocus(followed.display, followed.window, RevertToNone, CurrentTime);
    }
    XFlush(followed.display);
}

bool Viewable()
{
    XWindowAttributes attributes = {};
    return XGetWindowAttributes(followed.display, followed.window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Whether a manager has taken the window on: only a manager writes WM_STATE.
bool Managed()
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read =
        XGetWindowProperty(followed.display, followed.window, followed.managerState, 0, 2, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success;
    if (data != nullptr)
    {
        XFree(data);
    }
    return read && type != 0;
}

const double showAskSeconds = 1.0;

} // namespace

void dxut::ShowWindow()
{
    if (!Usable())
    {
        return;
    }
    // A manager shows the window when it will, perhaps never; the framework does not wait.
    MapAndFocus();
    followed.showAsked = true;
    followed.nextShowAsk = Now() + showAskSeconds;
}

void dxut::KeepAskingToShow()
{
    if (!Usable() || !followed.showAsked || Now() < followed.nextShowAsk)
    {
        return;
    }
    followed.nextShowAsk = Now() + showAskSeconds;
    XWindowAttributes attributes = {};
    if (XGetWindowAttributes(followed.display, followed.window, &attributes) == 0 ||
        attributes.map_state != IsUnmapped || Managed())
    {
        followed.showAsked = false;
        return;
    }
    if (!followed.notShownTraced)
    {
        followed.notShownTraced = true;
        Trace(__FILE__, __LINE__,
              "DXUT: the window is not shown yet; the window manager is asked again to show it",
              E_FAIL);
    }
    MapAndFocus();
}

void dxut::TakeFocusLeftToNobody()
{
    if (!Usable() || !followed.focusMayBeLost)
    {
        return;
    }
    followed.focusMayBeLost = false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(followed.display, &focus, &revert);
    const Window root = DefaultRootWindow(followed.display);
    if ((focus == 0 || focus == PointerRoot || focus == root) && !ManagerRuns(followed.display) &&
        Viewable())
    {
        XSetInputFocus(followed.display, followed.window, RevertToNone, CurrentTime);
        XFlush(followed.display);
    }
}

void dxut::ResizeWindow(int width, int height)
{
    if (!Usable())
    {
        return;
    }
    XResizeWindow(followed.display, followed.window, static_cast<unsigned int>(width),
                  static_cast<unsigned int>(height));
    XFlush(followed.display);
}

bool dxut::PlaceWindow(const SDL_Rect& area, SDL_Rect* real)
{
    if (!Usable())
    {
        return false;
    }
    XMoveResizeWindow(followed.display, followed.window, area.x, area.y,
                      static_cast<unsigned int>(area.w), static_cast<unsigned int>(area.h));
    XRaiseWindow(followed.display, followed.window);
    return XClientArea(real);
}

void dxut::SurviveXErrors()
{
    XSetErrorHandler(TraceXError);
}
