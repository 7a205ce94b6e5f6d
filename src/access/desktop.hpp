// The window on the desktop's accessibility bus (AT-SPI), through ATK and its
// AT-SPI bridge, whenever the session has such a bus and it says that
// accessibility is on (org.a11y.Status: IsEnabled or ScreenReaderEnabled, as
// a screen reader sets it). Without a session bus nothing of it runs; while
// accessibility is off it only watches for it to turn on. Once started, the
// bridge stays for the process: turned off, it keeps the bare application
// on the bus, without the window's frame or any control.
//
// Everything happens on the main thread, in the frame loop's waits: the
// loop polls the bus's descriptors beside the window's, and the bridge
// answers a client's queries from the last frame published, without a frame.
// (GLib's D-Bus worker thread is the library's own.)
#pragma once

#include <memory>
#include <string_view>

#include "app/access_record.hpp"

namespace orva::access {

// Where the window is: its top-left corner on the screen (0, 0 where the
// platform tells no window its place) and its size, in window coordinates.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool focused = false;  // the window has the keyboard focus
};

class Desktop {
  public:
    // Named `app_name`, the window's title; looks for the session bus.
    explicit Desktop(std::string_view app_name);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The session bus is there: the frame loop waits through wait().
    bool watching() const;
    // The window is on the bus, and a client may be listening: the frames
    // are recorded and published.
    bool active() const;

    // Waits for the window's events on `display_fd` (-1: none), for
    // `other_fd` to turn readable (-1: none) or for the bus's, `timeout_ms`
    // at most (-1: no limit), and serves the bus. True when the display has
    // input.
    bool wait(int display_fd, int other_fd, int timeout_ms);
    // Serves what the bus has ready, without waiting.
    void serve();
    // Whether a frame is wanted: the bridge just came up, or a client asked
    // for an action. Cleared by asking.
    bool take_frame_wanted();

    // The record of the frame just drawn, told to the bus.
    void publish(const AccessRecord& record, const WindowPlace& place);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orva::access
