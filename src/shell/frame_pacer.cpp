#include "shell/frame_pacer.hpp"

#include <algorithm>

namespace orva {

double refresh_period(int refresh_hz) {
    return 1.0 / (refresh_hz > 0 ? refresh_hz : 60);
}

FramePacer::FramePacer(double period) : period_(period) {}

void FramePacer::request_frame() {
    frames_left_ = std::max(frames_left_, 1);
}

void FramePacer::hurry() {
    saw_event();
    hurried_ = true;
}

FramePacer::Step FramePacer::next(double now) const {
    if (frames_left_ == 0) {
        return {.draw = false, .wait = IDLE_WAKE_SECONDS, .idle = true};
    }
    const double due = last_frame_ + period_;
    if (!drawn_ || hurried_ || now >= due) {
        return {.draw = true};
    }
    return {.draw = false, .wait = due - now};
}

void FramePacer::drew(double now) {
    last_frame_ = now;
    drawn_ = true;
    hurried_ = false;
    frames_left_ = std::max(frames_left_ - 1, 0);
}

}  // namespace orva
