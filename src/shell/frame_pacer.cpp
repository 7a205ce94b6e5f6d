#include "shell/frame_pacer.hpp"

#include <algorithm>

namespace orva {

double refresh_period(int refresh_hz) {
    return 1.0 / (refresh_hz > 0 ? refresh_hz : 60);
}

namespace {

// Times compared with a due time that was computed from them round to
// a little less; a microsecond is nothing to the pace.
constexpr double SLACK = 1e-6;

}  // namespace

FramePacer::FramePacer(double period) : period_(period) {}

FramePacer::Step FramePacer::next(double now) const {
    if (asked_ || moved_) {
        return {.draw = true};
    }
    if (!paced_ && !held_) {
        return {.draw = false, .wait = IDLE_WAKE_SECONDS, .idle = true};
    }
    // A held picture waits for the pace of the pictures shown, a settling
    // frame for that of the frames laid out.
    double due = 0.0;
    if (paced_) {
        due = last_frame_ + period_;
    }
    if (held_) {
        due = std::max(due, last_shown_ + period_);
    }
    if (now >= due - SLACK) {
        return {.draw = true};
    }
    return {.draw = false, .wait = due - now};
}

void FramePacer::began(double now) {
    frame_asked_ = asked_;
    last_frame_ = now;
    asked_ = false;
    moved_ = false;
    paced_ = false;
    held_ = false;
}

bool FramePacer::show_now(double now) const {
    return frame_asked_ || !ever_shown_ || now >= last_shown_ + period_ - SLACK;
}

void FramePacer::shown(double now) {
    last_shown_ = now;
    ever_shown_ = true;
}

}  // namespace orva
