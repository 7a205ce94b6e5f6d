/*
 * Copies a window's pixels from the X server into an Image, splitting each pixel value into
 * channels by the masks that come with the picture.
 */
#include "screen.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orva::e2e {
namespace {

// One colour channel of a pixel, as the visual's mask places it.
int channel(unsigned long pixel, unsigned long mask) {
    // With mask 0xFF0000 the shift ends at 16 and the mask at 0xFF, so pixel 0x336699 gives 0x33.
    // A zero mask gives 0.
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<int>((pixel >> shift) & mask);
}

}  // namespace

Image grab(XServer& x, unsigned long window) {
    const WindowGeometry g = x.geometry(window);
    if (g.width <= 0 || g.height <= 0) {
        return {};
    }
    XImage* raw = XGetImage(x.display(), window, 0, 0, g.width, g.height, AllPlanes, ZPixmap);
    if (!raw) {
        return {};
    }
    Image img(g.width, g.height);
    for (int y = 0; y < g.height; ++y) {
        for (int col = 0; col < g.width; ++col) {
            const unsigned long p = XGetPixel(raw, col, y);
            img.set(col, y,
                    {channel(p, raw->red_mask), channel(p, raw->green_mask),
                     channel(p, raw->blue_mask)});
        }
    }
    // Image holds its own copy by now.
    XDestroyImage(raw);
    return img;
}

}  // namespace orva::e2e
