// Test helper: the game's window as a window manager and a camera see it, through Xlib: found by
// its title, told managed or not, captured pixel by pixel, painted on, moved, sized and given
// states, and asked to close with WM_DELETE_WINDOW; and where the keyboard focus is.
#pragma once

#include "tests/support/xproperty.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace x11window
{

struct Pixel
{
    int r;
    int g;
    int b;
};

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels; // row by row from the top left

    const Pixel& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Other clients' windows may vanish between listing them and asking about them; and an image X
// finds not readable now (which the checks made before a capture leave no room for) is an empty
// capture. Those errors alone are expected: any other ends the test as Xlib's own handler would.
inline int IgnoreVanishedWindows(::Display* display, XErrorEvent* error)
{
    // X_GetImage; X11/Xproto.h, which names it, clashes with the Windows types of the tests
    // that include this.
    const int getImage = 73;
    if (error->error_code == BadWindow ||
        (error->request_code == getImage &&
         (error->error_code == BadMatch || error->error_code == BadDrawable)))
    {
        return 0;
    }
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, error->request_code);
    std::_Exit(1);
}

class Display
{
public:
    // The display named, or DISPLAY's.
    explicit Display(const char* name = nullptr) : display(XOpenDisplay(name))
    {
        XSetErrorHandler(IgnoreVanishedWindows);
    }
    ~Display()
    {
        if (display != nullptr)
        {
            XCloseDisplay(display);
        }
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool IsOpen() const { return display != nullptr; }

    // The first mapped top-level window with the title, or 0 after the time is up.
    Window WaitForWindow(const std::string& title, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end)
        {
            if (Window found = Find(title))
            {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    struct Geometry
    {
        int x;
        int y;
        int width;
        int height;
    };

    // Whether the window is gone within the time, as the server destroys a client's windows
    // once it has handled the client's end.
    bool WaitUntilGone(Window window, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        do
        {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, window, &attributes))
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    // What the whole window shows now; empty unless it is viewable and wholly on the screen.
    // With at given, where the window stood and how big it was as it was read.
    Image Capture(Window window, Geometry* at = nullptr)
    {
        return Shoot(window, true, 0, 0, 0, 0, at);
    }

    // A plain mapped window of the test's own at (x, y), for the focus to go to; the caller
    // destroys it. Its place is the user's, which a manager that frames it keeps.
    Window MapOtherWindow(int x, int y, unsigned width, unsigned height)
    {
        const Window other =
            XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, 0);
        XSizeHints hints = {};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = static_cast<int>(width);
        hints.height = static_cast<int>(height);
        XSetWMNormalHints(display, other, &hints);
        XMapWindow(display, other);
        XSync(display, False);
        return other;
    }

    // The window that has the keyboard focus: a window, PointerRoot (1) or None (0).
    Window KeyboardFocus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }

    // Paints a part of the window pure blue, as any client may draw into another's window; no
    // picture of the arena has that colour, and the game's next frame paints over it.
    void Paint(Window window, int x, int y, unsigned width, unsigned height)
    {
        XColor blue = {};
        blue.blue = 0xffff;
        blue.flags = DoRed | DoGreen | DoBlue;
        XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &blue);
        GC gc = XCreateGC(display, window, 0, nullptr);
        XSetForeground(display, gc, blue.pixel);
        XFillRectangle(display, window, gc, x, y, width, height);
        XFreeGC(display, gc);
        XSync(display, False);
    }

    // How many pixels of the part show the paint, -1 when the part cannot be read.
    int PaintedPixels(Window window, int x, int y, int width, int height)
    {
        const Image area = CaptureArea(window, x, y, width, height);
        if (area.width == 0)
        {
            return -1;
        }
        int painted = 0;
        for (const Pixel& p : area.pixels)
        {
            painted += p.b > 200 && p.r < 30 && p.g < 30 ? 1 : 0;
        }
        return painted;
    }
    void DestroyWindow(Window window)
    {
        XDestroyWindow(display, window);
        XSync(display, False);
    }

    // The first viewable window with the title at any depth under the root, as a window manager
    // puts a client inside its frame; 0 after the time is up.
    Window WaitForClient(const std::string& title, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end)
        {
            if (Window found = FindUnder(DefaultRootWindow(display), title, 4))
            {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    // Whether a window manager runs, by the standard's test: the root names a window that names
    // itself; false after the time is up.
    bool WaitForWindowManager(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end)
        {
            const Window check = CheckWindow(DefaultRootWindow(display));
            if (check != 0 && CheckWindow(check) == check)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Whether some client holds SubstructureRedirect on the root window, as a window manager does
    // from the moment it takes over, before it has set anything up: one round trip.
    bool RootRedirected()
    {
        XWindowAttributes root;
        return XGetWindowAttributes(display, DefaultRootWindow(display), &root) &&
               (root.all_event_masks & SubstructureRedirectMask) != 0;
    }

    // Whether no client holds SubstructureRedirect on the root window any more, as once the X
    // server has let a window manager's connection go; false after the time is up.
    bool WaitForNoWindowManager(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end)
        {
            if (!RootRedirected())
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Whether a window manager has taken the window over and shows it: WM_STATE, which only a
    // manager sets, says NormalState. Managers that frame their windows and those that do not
    // both set it; false after the time is up.
    bool WaitForManaged(Window window, std::chrono::milliseconds timeout)
    {
        const Atom state = XInternAtom(display, "WM_STATE", False);
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end)
        {
            const std::vector<unsigned long> items =
                xproperty::Items(display, window, state, state, 2);
            const bool normal = !items.empty() && items[0] == NormalState;
            if (normal)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Where the window is on the root window and how big, inside any frame, read at one moment;
    // all 0 when unknown.
    Geometry GeometryOf(Window window)
    {
        Geometry geometry = {0, 0, 0, 0};
        XWindowAttributes attributes;
        XGrabServer(display);
        if (Place(window, &attributes, &geometry.x, &geometry.y))
        {
            geometry.width = attributes.width;
            geometry.height = attributes.height;
        }
        else
        {
            geometry = {0, 0, 0, 0};
        }
        XUngrabServer(display);
        XFlush(display);
        return geometry;
    }

    // What a part of the window shows now; empty unless the window is viewable and the part
    // lies within it, on the screen and inside every window it is in.
    Image CaptureArea(Window window, int x, int y, int width, int height)
    {
        return Shoot(window, false, x, y, width, height, nullptr);
    }

    // As a program moves and sizes another's window, through the window manager if one runs.
    void MoveResize(Window window, int x, int y, unsigned width, unsigned height)
    {
        XMoveResizeWindow(display, window, x, y, width, height);
        XSync(display, False);
    }
    void Resize(Window window, unsigned width, unsigned height)
    {
        XResizeWindow(display, window, width, height);
        XFlush(display);
    }

    // Asks the window manager to add or remove up to two of the window's states, as a pager or
    // the frame's buttons do ("_NET_WM_STATE_MAXIMIZED_VERT", ...).
    void ChangeState(Window window, bool add, const char* first, const char* second = nullptr)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = add ? 1 : 0;
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, first, False));
        event.xclient.data.l[2] =
            second != nullptr ? static_cast<long>(XInternAtom(display, second, False)) : 0;
        event.xclient.data.l[3] = 1;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
    }

    // What a window manager's close button sends.
    void SendDeleteWindow(Window window)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }

    // Creates the atom, as the first client that uses it does: a desktop's toolkit programs
    // create the decoration hints' one before any game starts.
    void CreateAtom(const char* name)
    {
        XInternAtom(display, name, False);
        XSync(display, False);
    }

    // What keeps a window manager from the window: its override-redirect flag, and any client
    // (as the game itself while no manager runs) taking its resizes through ResizeRedirect.
    struct Redirects
    {
        bool read;
        bool overrideRedirect;
        bool resizesTaken;
    };
    Redirects RedirectsOf(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
        {
            return {false, false, false};
        }
        return {true, attributes.override_redirect != 0,
                (attributes.all_event_masks & ResizeRedirectMask) != 0};
    }

    // The window the window is transient for, 0 for none.
    Window TransientFor(Window window)
    {
        Window owner = 0;
        return XGetTransientForHint(display, window, &owner) != 0 ? owner : 0;
    }

    // From now on the window's configure events reach this connection too, real and synthetic.
    void WatchConfigure(Window window)
    {
        XSelectInput(display, window, StructureNotifyMask);
        XSync(display, False);
    }

    // How many configure events of the window came since the last call: every change of its
    // place or size, and every one a window manager reported to it.
    int ConfigureEvents(Window window)
    {
        XSync(display, False);
        int count = 0;
        XEvent event;
        while (XCheckTypedWindowEvent(display, window, ConfigureNotify, &event))
        {
            ++count;
        }
        return count;
    }

private:
    // The window's attributes and the root position of its inside, in one request each.
    bool Place(Window window, XWindowAttributes* attributes, int* x, int* y)
    {
        Window child = 0;
        return XGetWindowAttributes(display, window, attributes) &&
               XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y,
                                     &child);
    }

    // Whether the part of the window, in its own coordinates, shows wholly: it lies within the
    // window and inside each window above it up to the root, which is the screen. Overlapping
    // windows aside, X then has every pixel of it.
    bool Unclipped(Window window, int x, int y, int width, int height)
    {
        Window current = window;
        while (current != DefaultRootWindow(display))
        {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, current, &root, &parent, &children, &count))
            {
                return false;
            }
            if (children != nullptr)
            {
                XFree(children);
            }
            XWindowAttributes attributes;
            int left = 0;
            int top = 0;
            Window child = 0;
            if (!XGetWindowAttributes(display, parent, &attributes) ||
                !XTranslateCoordinates(display, window, parent, x, y, &left, &top, &child) ||
                left < 0 || top < 0 || left + width > attributes.width ||
                top + height > attributes.height)
            {
                return false;
            }
            current = parent;
        }
        return true;
    }

    // The whole window, or the part of it, read with the server grabbed, so that the window
    // cannot move, change size or go between the checks and the image.
    Image Shoot(Window window, bool whole, int x, int y, int width, int height, Geometry* at)
    {
        Image image;
        XImage* shot = nullptr;
        XGrabServer(display);
        XWindowAttributes attributes;
        int left = 0;
        int top = 0;
        if (Place(window, &attributes, &left, &top) && attributes.map_state == IsViewable)
        {
            if (whole)
            {
                width = attributes.width;
                height = attributes.height;
            }
            if (width > 0 && height > 0 && x >= 0 && y >= 0 && x + width <= attributes.width &&
                y + height <= attributes.height && Unclipped(window, x, y, width, height))
            {
                shot = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), AllPlanes, ZPixmap);
            }
            if (at != nullptr)
            {
                *at = {left, top, attributes.width, attributes.height};
            }
        }
        XUngrabServer(display);
        XFlush(display);
        if (shot == nullptr)
        {
            return image;
        }
        image.width = width;
        image.height = height;
        image.pixels.reserve(static_cast<std::size_t>(width * height));
        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                const unsigned long value = XGetPixel(shot, column, row);
                image.pixels.push_back({Channel(value, shot->red_mask),
                                        Channel(value, shot->green_mask),
                                        Channel(value, shot->blue_mask)});
            }
        }
        XDestroyImage(shot);
        return image;
    }

    static int Channel(unsigned long value, unsigned long mask)
    {
        if (mask == 0)
        {
            return 0;
        }
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
        {
            ++shift;
        }
        return static_cast<int>((value & mask) >> shift);
    }

    // The window a window manager's check property names, 0 when it names none.
    Window CheckWindow(Window window)
    {
        const std::vector<unsigned long> named = xproperty::Items(
            display, window, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 1);
        return named.empty() ? 0 : static_cast<Window>(named[0]);
    }

    Window FindUnder(Window parent, const std::string& title, int depth)
    {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (depth == 0 || !XQueryTree(display, parent, &root, &up, &children, &count))
        {
            return 0;
        }
        Window found = 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes;
            char* name = nullptr;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && XFetchName(display, children[i], &name) &&
                name != nullptr)
            {
                if (title == name)
                {
                    found = children[i];
                }
                XFree(name);
            }
            if (found == 0)
            {
                found = FindUnder(children[i], title, depth - 1);
            }
        }
        if (children != nullptr)
        {
            XFree(children);
        }
        return found;
    }

    // The first viewable top-level window with the title, 0 when there is none.
    Window Find(const std::string& title)
    {
        return FindUnder(DefaultRootWindow(display), title, 1);
    }

    ::Display* display;
};

} // namespace x11window
