// The window framework's direct questions and requests to the X server: a window's real geometry
// and the events that report it, whether a window manager runs and offers full screen; and, while
// none runs, the window's size kept to what the device draws.
#include "platform/dxut/dxutx11.h"

#include "platform/dxut/dxutinternal.h"
#include "platform/x11/sdlwindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace
{

bool errorSeen = false;

int NoteErrors(Display*, XErrorEvent*)
{
    errorSeen = true;
    return 0;
}

// Makes the requests with their errors kept from SDL's handler, which would end the process; true
// when none failed. Some errors are expected: a manager that has gone may leave its check window's
// id behind, and only one program may take a window's resizes.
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

// The window whose size X reports to this program, the largest size the device draws, and whether
// other programs' resizes of it come to this program now.
struct Followed
{
    Display* display;
    Window window;
    int maxWidth;
    int maxHeight;
    int width;
    int height;
    bool redirected;
};
Followed followed = {nullptr, 0, 0, 0, 0, 0, false};
int systemEventsBefore = SDL_DISABLE;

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

// A manager runs: its resizes must reach the window. A resize that came to this program before
// may be the manager's own, as it sizes the windows it takes on, so the newest one is carried out
// as asked; made the plain way it would go to the manager as a new request of this program's,
// which a tiling manager answers by keeping its own idea of the size. The server waits meanwhile,
// so that no request comes in between and none is left to act afterwards.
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

// Resizes come to this program exactly while no manager runs.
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

void CarryOutResize(int width, int height)
{
    NewestRequest(&width, &height);
    if (ManagerRuns(followed.display))
    {
        HandOverToManager(true, width, height);
        return;
    }
    ResizeWithin(width, height);
    XFlush(followed.display);
}

// Sees every X event as SDL reads it, in the server's order.
int SDLCALL WatchEvents(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr ||
        event->syswm.msg->subsystem != SDL_SYSWM_X11 || followed.display == nullptr)
    {
        return 1;
    }
    const XEvent& x = event->syswm.msg->msg.x11.event;
    switch (x.type)
    {
    case ConfigureNotify:
        // A manager's own report of a size may come before the server has it; only the server's
        // counts.
        if (x.xconfigure.window == followed.window && !x.xconfigure.send_event)
        {
            followed.width = x.xconfigure.width;
            followed.height = x.xconfigure.height;
            if (!Fits(followed.width, followed.height) && !followed.redirected &&
                !ManagerRuns(followed.display))
            {
                // The manager that kept to the size hints has gone.
                RedirectResizes(true);
                ResizeWithin(followed.width, followed.height);
                XFlush(followed.display);
            }
        }
        break;
    case ResizeRequest:
        if (x.xresizerequest.window == followed.window && followed.redirected)
        {
            CarryOutResize(x.xresizerequest.width, x.xresizerequest.height);
        }
        break;
    case ReparentNotify:
        if (x.xreparent.window == followed.window)
        {
            FollowManager();
        }
        break;
    case MapNotify:
        if (x.xmap.window == followed.window)
        {
            FollowManager();
        }
        break;
    case UnmapNotify:
        // SDL keeps back a reparenting that follows an unmap; by now the server has done it.
        if (x.xunmap.window == followed.window)
        {
            FollowManager();
        }
        break;
    default:
        break;
    }
    return 1;
}

// The 32-bit items of a property, empty when the window or the property is missing.
std::vector<unsigned long> Items(Display* display, Window window, const char* name, Atom type)
{
    std::vector<unsigned long> items;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type,
                           &actualType, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        if (actualType == type && format == 32)
        {
            const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

} // namespace

bool dxut::XClientArea(SDL_Window* window, SDL_Rect* area)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11::WindowOf(window, &display, &xWindow))
    {
        return false;
    }
    XSync(display, False);
    XWindowAttributes attributes = {};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (XGetWindowAttributes(display, xWindow, &attributes) == 0 ||
        !XTranslateCoordinates(display, xWindow, attributes.root, 0, 0, &x, &y, &child))
    {
        return false;
    }
    *area = {x, y, attributes.width, attributes.height};
    if (xWindow == followed.window)
    {
        followed.width = attributes.width;
        followed.height = attributes.height;
    }
    return true;
}

bool dxut::WindowManagerRuns(SDL_Window* window)
{
    Display* display = nullptr;
    Window xWindow = 0;
    return x11::WindowOf(window, &display, &xWindow) && ManagerRuns(display);
}

bool dxut::WindowManagerOffersFullScreen(SDL_Window* window)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11::WindowOf(window, &display, &xWindow))
    {
        return false;
    }
    // The standard's test for a running manager: the root names a window that names itself.
    Window root = DefaultRootWindow(display);
    bool claimed = false;
    WithoutErrors(display,
                  [&]
                  {
                      std::vector<unsigned long> check =
                          Items(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
                      if (!check.empty())
                      {
                          std::vector<unsigned long> self =
                              Items(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
                          claimed = !self.empty() && self[0] == check[0];
                      }
                  });
    if (!claimed)
    {
        return false;
    }
    const unsigned long fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    for (unsigned long supported : Items(display, root, "_NET_SUPPORTED", XA_ATOM))
    {
        if (supported == fullScreen)
        {
            return true;
        }
    }
    return false;
}

void dxut::RequestFullScreenState(SDL_Window* window, bool fullScreen)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11::WindowOf(window, &display, &xWindow))
    {
        return;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = xWindow;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullScreen ? 1 : 0;
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    // Asked by an application.
    event.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void dxut::MakeMainWindow(SDL_Window* window)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11::WindowOf(window, &display, &xWindow))
    {
        return;
    }
    // Until the server knows the decoration hints' atom, SDL marks a window's border by making it
    // transient for the root window, and tiling managers float transient windows as dialogs.
    // Once the atom exists SDL uses the hints instead.
    XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XDeleteProperty(display, xWindow, XA_WM_TRANSIENT_FOR);
    XFlush(display);
}

void dxut::SetLargestSize(SDL_Window* window, int width, int height)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11::WindowOf(window, &display, &xWindow))
    {
        return;
    }
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
    {
        return;
    }
    long supplied = 0;
    if (XGetWMNormalHints(display, xWindow, hints, &supplied) == 0)
    {
        hints->flags = 0;
    }
    hints->flags |= PMaxSize;
    hints->max_width = width;
    hints->max_height = height;
    XSetWMNormalHints(display, xWindow, hints);
    XFree(hints);
    XFlush(display);
}

bool dxut::PlaceWindow(SDL_Window* window, const SDL_Rect& area, SDL_Rect* real)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11::WindowOf(window, &display, &xWindow))
    {
        return false;
    }
    XMoveResizeWindow(display, xWindow, area.x, area.y, static_cast<unsigned int>(area.w),
                      static_cast<unsigned int>(area.h));
    XRaiseWindow(display, xWindow);
    return XClientArea(window, real);
}

void dxut::FollowWindow(SDL_Window* window, int maxWidth, int maxHeight)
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
    followed = {display, xWindow, maxWidth, maxHeight, 0, 0, false};
    SDL_Rect area = {};
    XClientArea(window, &area);
    FollowManager();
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

void dxut::StopFollowingWindow()
{
    if (followed.display != nullptr)
    {
        SDL_DelEventWatch(WatchEvents, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, systemEventsBefore);
        followed = {nullptr, 0, 0, 0, 0, 0, false};
    }
}
