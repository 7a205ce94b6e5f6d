#include "shell/frame_pacer.hpp"

#include <algorithm>
#include <limits>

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
    if (asked_) {
        return {.draw = true};
    }
    if (!moved_ && !paced_ && !held_) {
        return {.draw = false, .wait = IDLE_WAKE_SECONDS, .idle = true};
    }
    // The frame is due for the first of the reasons to draw one: motion once
    // it has had its share of the time, a settling frame at the pace of the
    // frames laid out, a held picture at the pace of the pictures shown.
    double due = std::numeric_limits<double>::infinity();
    if (moved_) {
        const double share = layout_seconds_ * (1 - MOTION_LAYOUT_SHARE) / MOTION_LAYOUT_SHARE;
        due = last_frame_ + std::min(period_, share);
    }
    if (paced_) {
        due = std::min(due, last_frame_ + period_);
    }
    if (held_) {
        due = std::min(due, last_shown_ + period_);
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
