// Test helper: the game's window as a window manager and a camera see it, through Xlib: found by
// its title, captured pixel by pixel, and asked to close with WM_DELETE_WINDOW.
#pragma once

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

// Other clients' windows may vanish between listing them and asking about them; that error alone
// is expected. Any other ends the test as Xlib's own handler would.
inline int IgnoreVanishedWindows(::Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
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

    // Whether the window still exists.
    bool Exists(Window window)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        {
            return false;
        }
        bool found = false;
        for (unsigned int i = 0; i < count; ++i)
        {
            found = found || children[i] == window;
        }
        if (children != nullptr)
        {
            XFree(children);
        }
        return found;
    }

    // What the window shows now; empty when it cannot be read.
    Image Capture(Window window)
    {
        Image image;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
        {
            return image;
        }
        XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                 static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (shot == nullptr)
        {
            return image;
        }
        image.width = attributes.width;
        image.height = attributes.height;
        image.pixels.reserve(static_cast<std::size_t>(image.width * image.height));
        for (int y = 0; y < image.height; ++y)
        {
            for (int x = 0; x < image.width; ++x)
            {
                const unsigned long value = XGetPixel(shot, x, y);
                image.pixels.push_back({Channel(value, shot->red_mask),
                                        Channel(value, shot->green_mask),
                                        Channel(value, shot->blue_mask)});
            }
        }
        XDestroyImage(shot);
        return image;
    }

    // A plain mapped window of the test's own at (x, y), for the focus to go to; the caller
    // destroys it.
    Window MapOtherWindow(int x, int y, unsigned width, unsigned height)
    {
        const Window other =
            XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, 0);
        XMapWindow(display, other);
        XSync(display, False);
        return other;
    }
    void DestroyWindow(Window window)
    {
        XDestroyWindow(display, window);
        XSync(display, False);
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

private:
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

    Window Find(const std::string& title)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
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
        }
        if (children != nullptr)
        {
            XFree(children);
        }
        return found;
    }

    ::Display* display;
};

} // namespace x11window
