// The window framework's direct questions to the X server: a window's real geometry, whether a
// window manager that does full screen is running; and the window's size kept its own.
#include "platform/dxut/dxutx11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace
{

bool XWindowOf(SDL_Window* window, Display** display, Window* xWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        return false;
    }
    *display = info.info.x11.display;
    *xWindow = info.info.x11.window;
    return true;
}

// A window manager that has gone may leave its check window's id behind on the root window:
// asking about that window is an error, which must not reach SDL's handler.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

bool errorSeen = false;

int NoteErrors(Display*, XErrorEvent*)
{
    errorSeen = true;
    return 0;
}

// The window whose size is kept, its limits, and whether its resizes come to this program now.
struct KeptSize
{
    Display* display;
    Window window;
    int maxWidth;
    int maxHeight;
    bool redirected;
};
KeptSize kept = {nullptr, 0, 0, 0, false};
int systemEventsBefore = SDL_DISABLE;

unsigned int Within(int size, int limit)
{
    return static_cast<unsigned int>(limit > 0 && size > limit ? limit : size);
}

// Takes the window's resizes while no window manager holds the window in a frame of its own.
// Under one, the resizes are its to make, within the size hints: a resize asked for there goes
// to the manager, which would ask this program again. Only one program may take a window's
// resizes; a refusal must not reach SDL's handler.
void TakeResizes(bool take)
{
    XWindowAttributes attributes = {};
    if (XGetWindowAttributes(kept.display, kept.window, &attributes) == 0)
    {
        return;
    }
    long mask = attributes.your_event_mask & ~ResizeRedirectMask;
    XSync(kept.display, False);
    errorSeen = false;
    XErrorHandler previous = XSetErrorHandler(NoteErrors);
    XSelectInput(kept.display, kept.window, take ? mask | ResizeRedirectMask : mask);
    XSync(kept.display, False);
    XSetErrorHandler(previous);
    kept.redirected = take && !errorSeen;
}

bool Unmanaged(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
    {
        return false;
    }
    if (children != nullptr)
    {
        XFree(children);
    }
    return parent == root;
}

// Sees every X event as SDL reads it: a request to size the kept window is carried out at once,
// and a window manager taking the window, or giving it back, is followed.
int SDLCALL FollowSizeEvents(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr ||
        event->syswm.msg->subsystem != SDL_SYSWM_X11 || kept.display == nullptr)
    {
        return 1;
    }
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.type == ResizeRequest && x.xresizerequest.window == kept.window)
    {
        XResizeWindow(kept.display, kept.window, Within(x.xresizerequest.width, kept.maxWidth),
                      Within(x.xresizerequest.height, kept.maxHeight));
        XFlush(kept.display);
    }
    else if ((x.type == ReparentNotify && x.xreparent.window == kept.window) ||
             (x.type == UnmapNotify && x.xunmap.window == kept.window))
    {
        // SDL keeps back the reparenting that follows an unmap: by then X has it done.
        const bool unmanaged = Unmanaged(kept.display, kept.window);
        if (unmanaged != kept.redirected)
        {
            TakeResizes(unmanaged);
        }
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
    if (!XWindowOf(window, &display, &xWindow))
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
    return true;
}

bool dxut::WindowManagerOffersFullScreen(SDL_Window* window)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!XWindowOf(window, &display, &xWindow))
    {
        return false;
    }
    // The standard's test for a running manager: the root names a window that names itself.
    Window root = DefaultRootWindow(display);
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    std::vector<unsigned long> check = Items(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    bool running = false;
    if (!check.empty())
    {
        std::vector<unsigned long> self =
            Items(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        running = !self.empty() && self[0] == check[0];
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!running)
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

void dxut::KeepWindowSizeWithin(SDL_Window* window, int maxWidth, int maxHeight)
{
    Display* display = nullptr;
    Window xWindow = 0;
    if (!XWindowOf(window, &display, &xWindow))
    {
        return;
    }
    if (kept.display == nullptr)
    {
        systemEventsBefore = SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_AddEventWatch(FollowSizeEvents, nullptr);
    }
    kept = {display, xWindow, maxWidth, maxHeight, false};
    TakeResizes(Unmanaged(display, xWindow));
}

bool dxut::WindowSizeKept()
{
    return kept.redirected;
}

void dxut::StopKeepingWindowSize()
{
    if (kept.display != nullptr)
    {
        SDL_DelEventWatch(FollowSizeEvents, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, systemEventsBefore);
        kept = {nullptr, 0, 0, 0, false};
    }
}
