// The frame loop's pacing, run against a simulated clock and event source the
// way the shell's loop runs it: wait for events until a frame is due, take
// whatever arrived, draw.
#include "shell/frame_pacer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace orva {
namespace {

constexpr double PERIOD = 1.0 / 60;
constexpr int SETTLE = FramePacer::FRAMES_AFTER_EVENT;

// Drives a pacer from t = 0 to `end`: events at the given times (sorted),
// each frame costing `frame_cost` seconds (a blocking vsync swap makes that
// a whole period). Records the start of every frame.
struct Simulation {
    FramePacer pacer{PERIOD};
    double now = 0.0;
    double frame_cost = 0.004;
    std::vector<double> frames;
    std::vector<double> waits;

    void run(const std::vector<double>& events, double end) {
        std::size_t next = 0;
        const auto take_arrived = [&] {
            bool any = false;
            for (; next < events.size() && events[next] <= now; ++next) {
                any = true;
            }
            if (any) {
                pacer.saw_event();
            }
        };
        while (now < end) {
            const FramePacer::Step step = pacer.next(now);
            if (!step.draw) {
                waits.push_back(step.wait);
                const double wake = now + step.wait;
                // A wait ends at the first event, or at its time-out.
                now = next < events.size() && events[next] <= wake ? std::max(now, events[next])
                                                                   : wake;
                take_arrived();
                continue;
            }
            take_arrived();
            pacer.drew(now);
            frames.push_back(now);
            now += frame_cost;
        }
    }
    std::vector<double> frames_from(double t) const {
        std::vector<double> later;
        std::copy_if(frames.begin(), frames.end(), std::back_inserter(later),
                     [&](double f) { return f >= t; });
        return later;
    }
};

// A motion event every 5 ms for a second, long after the start frames.
std::vector<double> pointer_stream(double from, double seconds) {
    std::vector<double> events;
    for (double t = from; t < from + seconds; t += 0.005) {
        events.push_back(t);
    }
    return events;
}

TEST(FramePacer, EventsFasterThanTheDisplayGetAtMostOneFramePerRefresh) {
    for (const double cost : {0.001, 0.010, PERIOD}) {  // light, heavy, vsync
        SCOPED_TRACE(cost);
        Simulation sim;
        sim.frame_cost = cost;
        const std::vector<double> events = pointer_stream(1.0, 1.0);
        sim.run(events, 3.0);

        const std::vector<double> frames = sim.frames_from(1.0);
        for (std::size_t i = 1; i < frames.size(); ++i) {
            EXPECT_GE(frames[i] - frames[i - 1], PERIOD - 1e-9) << "frame " << i;
        }
        // A frame every period while the events come, not fewer: the cap
        // adds no frame time of its own, even where the swap waits for vsync.
        EXPECT_GE(frames.size(), 59u);
        EXPECT_LE(frames.size(), 61u + SETTLE);
        // Every event shows in a frame that starts within a period of it.
        for (const double event : events) {
            const auto frame = std::lower_bound(frames.begin(), frames.end(), event);
            ASSERT_NE(frame, frames.end()) << "no frame after the event at " << event;
            EXPECT_LE(*frame - event, PERIOD + 1e-9) << "event at " << event;
        }
        // Then the settling frames after the last event, and nothing more.
        EXPECT_EQ(sim.frames_from(events.back()).size(), static_cast<std::size_t>(SETTLE));
        for (const double wait : sim.waits) {
            ASSERT_GT(wait, 0.0);  // GLFW takes only positive time-outs
        }
    }
}

TEST(FramePacer, AnIdleWindowDrawsNothingAfterItsStartFrames) {
    Simulation sim;
    sim.run({}, 10.0);
    ASSERT_EQ(sim.frames.size(), static_cast<std::size_t>(SETTLE));
    EXPECT_EQ(sim.frames.front(), 0.0);  // the first frame is not held back
    const FramePacer::Step step = sim.pacer.next(sim.now);
    EXPECT_FALSE(step.draw);
    EXPECT_TRUE(step.idle);
    EXPECT_EQ(step.wait, FramePacer::IDLE_WAKE_SECONDS);
}

TEST(FramePacer, SettlingFramesArePacedAndFollowTheLastEvent) {
    Simulation sim;
    // The second event comes while the first one's frames are still settling.
    sim.run({2.0, 2.02}, 4.0);
    const std::vector<double> frames = sim.frames_from(2.0);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), 2.0);  // after an idle spell, at once
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i] - frames[i - 1], PERIOD, 1e-9);
    }
    EXPECT_EQ(sim.frames_from(2.02).size(), static_cast<std::size_t>(SETTLE));
}

TEST(FramePacer, ARequestedFrameIsOneFrameWithoutSettling) {
    Simulation sim;
    sim.run({}, 1.0);
    sim.pacer.request_frame();
    sim.run({}, 2.0);
    EXPECT_EQ(sim.frames_from(1.0).size(), 1u);
}

// Key events that wait for frames (key_taps) get them at once, one after the
// other; the frame after them is paced again.
TEST(FramePacer, AHurriedFrameIsDueAtOnceAndOnlyThatOne) {
    FramePacer pacer(PERIOD);
    pacer.drew(1.0);
    pacer.hurry();
    EXPECT_TRUE(pacer.next(1.001).draw);
    pacer.drew(1.001);
    const FramePacer::Step step = pacer.next(1.002);
    EXPECT_FALSE(step.draw);
    EXPECT_NEAR(step.wait, PERIOD - 0.001, 1e-9);
    // And the settling frames follow it, paced.
    Simulation sim;
    sim.run({}, 1.0);
    sim.pacer.hurry();
    sim.run({}, 2.0);
    EXPECT_EQ(sim.frames_from(1.0).size(), static_cast<std::size_t>(SETTLE));
}

TEST(FramePacer, TheRefreshPeriodFallsBackTo60HzWhereTheRateIsUnknown) {
    const struct {
        int hz;
        double period;
    } cases[] = {{0, 1.0 / 60}, {-1, 1.0 / 60}, {60, 1.0 / 60}, {144, 1.0 / 144}, {30, 1.0 / 30}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(refresh_period(c.hz), c.period) << c.hz << " Hz";
    }
}

}  // namespace
}  // namespace orva
