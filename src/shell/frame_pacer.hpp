// When the frame loop lays out a frame and when it puts one on screen.
//
// Input first: a frame asked for by input (a key, a character, a button, the
// wheel, the window's focus, size or exposure) is laid out and shown at once,
// whatever the pace of the frames before it. Pointer motion is laid out at
// once too, since only a layout tells whether it changes the picture (a
// hover), unless layouts are dear (a mebibyte in a field): then motion waits
// until MOTION_LAYOUT_SHARE of the time since the last frame went to it, and
// at most a period. Its picture is shown at once after a rest, and otherwise
// at most once per display refresh, however fast the motion comes; so are the frames
// nobody asked for (settling frames, a changed vault indicator). A frame that
// changes nothing that the next one starts from (frame_settle.hpp) is the
// last: between frames the loop waits for events rather than spinning.
// Without vsync (software GL, many virtual machines) nothing else would cap
// the rate.
#pragma once

namespace orva {

// The display's refresh period; `refresh_hz` as the platform reports it, 0
// (or less) when it does not know: 60 Hz then.
double refresh_period(int refresh_hz);

class FramePacer {
  public:
    // Without events the loop still wakes this often, so that the caller can
    // see whether the vault indicator went out of date (where it cannot be
    // told of the file's changes instead).
    static constexpr double IDLE_WAKE_SECONDS = 0.5;
    // The most of its time the loop spends laying out frames for motion.
    static constexpr double MOTION_LAYOUT_SHARE = 0.2;

    // What the loop does next: lay out a frame now, or wait for events for
    // `wait` seconds. `idle` when no frame is due at all: a wait that ends
    // without events leaves the window as it is unless the caller asks for one.
    struct Step {
        bool draw = false;
        double wait = 0.0;
        bool idle = false;
    };

    // The first frame is due at once.
    explicit FramePacer(double period);
    void set_period(double period) { period_ = period; }

    // Input that asks for a frame arrived (or a frame left key events waiting
    // for the next one, key_feed.hpp): the next frame is due at once and may
    // be shown at once.
    void asked() { asked_ = true; }
    // The pointer moved: the next frame is due at once; whether its picture
    // may be shown at once, show_now() says.
    void moved() { moved_ = true; }
    // One frame, paced (a changed vault indicator).
    void request_frame() { paced_ = true; }
    Step next(double now) const;

    // The loop lays out a frame at `now`: what was due is served.
    void began(double now);
    // The frame's layout took `seconds`.
    void laid_out(double seconds) { layout_seconds_ = seconds; }
    // Whether the frame laid out at `now`, whose picture differs from the one
    // on screen, may be shown now: when input asked for it, after a rest (no
    // picture shown for a period) or when the screen has none yet. Otherwise
    // the caller holds it back and calls hold().
    bool show_now(double now) const;
    // The frame's picture went on screen at `now`.
    void shown(double now);
    // The frame's picture was held back: a frame is due once a period has
    // passed since the last one shown.
    void hold() { held_ = true; }
    // The frame changed what the next one starts from: one more, paced.
    void settle() { paced_ = true; }

  private:
    double period_;
    double last_frame_ = 0.0;
    double last_shown_ = 0.0;
    double layout_seconds_ = 0.0;
    bool ever_shown_ = false;
    bool asked_ = true;  // the first frame
    bool moved_ = false;
    bool paced_ = false;
    bool held_ = false;
    bool frame_asked_ = false;  // the frame being laid out was asked for
};

}  // namespace orva
