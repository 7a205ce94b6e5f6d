// Putting a rendered picture on screen. Where the GL stack can copy part of
// the back buffer to the window (GLX_MESA_copy_sub_buffer: Mesa's GLX, its
// software rasteriser under X among them), the back buffer is never swapped:
// it keeps the picture on screen from frame to frame, a frame repaints only
// the rectangle that changed and only that rectangle is copied. Elsewhere
// (Wayland, EGL, GLX without the extension) every frame is repainted whole
// and swapped, as the back buffer holds nothing defined after a swap.
#pragma once

#include "toolkit/region_clip.hpp"

struct GLFWwindow;

namespace orva {

class FramePresenter {
  public:
    // With the window's GL context current.
    explicit FramePresenter(GLFWwindow* window);
    // Whether the back buffer still holds the picture last presented for a
    // framebuffer `width` by `height`, so that part of it can be repainted. A
    // resized framebuffer holds nothing of it, and is swapped whole.
    bool back_buffer_kept(int width, int height) const {
        return copy_ != nullptr && kept_ && width == width_ && height == height_;
    }
    // The window's pixels were lost (exposed, resized): the next present
    // swaps the whole buffer rather than copying a part of it.
    void forget() { lost_ = true; }
    // Puts `region` of the back buffer (framebuffer pixels, top-left origin,
    // of a framebuffer `width` by `height`) on screen; the whole buffer is
    // swapped where no copy is possible, and when the framebuffer's size
    // changed: the GL stack takes the new size at a swap, and a copy before
    // it would reach past the buffer it still has.
    void present(const PixelRect& region, int width, int height);
    // Swaps the buffers, as the first frame is shown with the window's map.
    void swap();

  private:
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width,
                                   int height);
    GLFWwindow* window_;
    void* display_ = nullptr;
    unsigned long drawable_ = 0;
    CopySubBuffer copy_ = nullptr;
    bool kept_ = false;
    bool lost_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace orva
