// When the frame loop draws. Events only mark the window as out of date: it
// is drawn at most once per display refresh, however fast they come (but for
// the frames that key events wait for, see hurry), and
// between frames the loop waits for events rather than spinning, so every
// event is taken as it comes and shows in the next frame. Without vsync
// (software GL, many virtual machines) nothing else would cap the rate.
#pragma once

namespace orva {

// The display's refresh period; `refresh_hz` as the platform reports it, 0
// (or less) when it does not know: 60 Hz then.
double refresh_period(int refresh_hz);

class FramePacer {
  public:
    // ImGui settles hover and activation over a couple of frames after an
    // input, so each event is followed by this many frames.
    static constexpr int FRAMES_AFTER_EVENT = 3;
    // Without events the loop still wakes this often, so that the caller can
    // see whether the vault indicator went out of date.
    static constexpr double IDLE_WAKE_SECONDS = 0.5;

    // What the loop does next: draw now, or wait for events for `wait`
    // seconds. `idle` when no frame is due at all: a wait that ends without
    // events leaves the window as it is unless the caller asks for a frame.
    struct Step {
        bool draw = false;
        double wait = 0.0;
        bool idle = false;
    };

    // The first frames are due at once.
    explicit FramePacer(double period);
    void set_period(double period) { period_ = period; }

    // An input or window event arrived (or a frame left work for the next
    // one, such as a key event that waited for it): the settling frames start again.
    void saw_event() { frames_left_ = FRAMES_AFTER_EVENT; }
    // One frame, with no settling after it (a changed vault indicator).
    void request_frame();
    // The next frame is due at once, not a period after the last: key events
    // wait for it, each frame showing only as many as it can (key_taps), and
    // a frame that only takes them costs its layout alone (its picture, if
    // unchanged, is not rendered). The settling frames start again.
    void hurry();
    Step next(double now) const;
    // The loop starts a frame at `now`.
    void drew(double now);

  private:
    double period_;
    double last_frame_ = 0.0;
    bool drawn_ = false;
    bool hurried_ = false;
    int frames_left_ = FRAMES_AFTER_EVENT;
};

}  // namespace orva
