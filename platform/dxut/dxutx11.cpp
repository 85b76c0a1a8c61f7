// The window framework's direct questions to the X server: a window's real geometry, and whether
// a window manager that does full screen is running.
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
