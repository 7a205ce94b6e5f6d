// A private X server (Xvfb) on a display number of its own, and this
// process's connection to it: the windows on it, their properties, the focus
// and the close request a window manager would send.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.hpp"

struct _XDisplay;  // Xlib's Display

namespace orva::e2e {

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

struct SizeHint {
    int width = 0, height = 0;
};

class XServer {
  public:
    XServer(int width, int height);  // the screen's size in pixels, 24-bit colour
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display_name() const { return name_; }
    _XDisplay* display() const { return display_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The environment a program on this display gets: DISPLAY, PATH, a UTF-8
    // locale and nothing else.
    std::map<std::string, std::string> environment() const;

    // Merges "Xft.dpi: dpi" into the root window's resource database, as
    // `xrdb -merge` does; programs started afterwards read it at start.
    void set_dpi(int dpi);

    // The mapped top-level window of process `pid` (in its frame when a
    // window manager runs), 0 when there is none.
    unsigned long window_of(int pid);
    // From now on the server reports to this connection every window it maps
    // on the root (call before the program starts).
    void watch_maps();
    // The next window of process `pid` mapped on the root, as soon as its
    // report arrives (after watch_maps); 0 when none is within `timeout`.
    unsigned long next_map_of(int pid, std::chrono::milliseconds timeout);
    // Whether a window manager runs on this display (EWMH).
    bool has_window_manager();
    // Asks the window manager to maximise the window or to restore it.
    void set_maximized(unsigned long window, bool maximized);
    std::string utf8_property(unsigned long window, const char* name);
    WindowGeometry geometry(unsigned long window);
    std::optional<SizeHint> min_size_hint(unsigned long window);
    // Lays another window over all of `window` for a moment and takes it
    // away again, as a menu or a passing window would: `window` is exposed.
    void cover_for_a_moment(unsigned long window);
    // Gives the window the keyboard focus, as a window manager would on a click.
    void focus(unsigned long window);
    // The close request a window manager sends when the user closes a window.
    void send_delete_window(unsigned long window);
    // Runs xdotool with these arguments against this display.
    void xdotool(const std::vector<std::string>& args);

  private:
    std::unique_ptr<Child> server_;
    std::string name_;
    _XDisplay* display_ = nullptr;
    int width_, height_;
};

}  // namespace orva::e2e
