// Test helper: a window property's 32-bit items, as the tests' own X connections read them.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace xproperty
{

// Up to `most` items of the window's property when it has this type and format 32; none when it
// is absent, of another type or unreadable.
inline std::vector<unsigned long> Items(Display* display, Window window, Atom property, Atom type,
                                        long most)
{
    std::vector<unsigned long> items;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data != nullptr)
    {
        if (actual == type && format == 32)
        {
            // Xlib hands 32-bit items over as longs.
            const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

} // namespace xproperty
