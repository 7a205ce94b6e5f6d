// The frame loop's pacing, run against a simulated clock and event source the
// way the shell's loop runs it: wait for events until a frame is due, take
// whatever arrived, lay the frame out, show its picture if it changed and the
// pacer lets it, settle once more if the frame changed the carried state.
#include "shell/frame_pacer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace orva {
namespace {

constexpr double PERIOD = 1.0 / 60;
constexpr double LAYOUT_COST = 0.0002;

struct Event {
    double at;
    bool asked;  // a key, a character, a button; else pointer motion
};

// Drives a pacer up to `end`, each frame shown costing `frame_cost` seconds
// (a blocking vsync swap makes that a whole period), each frame only laid
// out LAYOUT_COST. `frame` says, for the
// frame laid out at a time, whether its picture differs from the one on
// screen and whether it changed the state the next frame starts from.
struct Simulation {
    struct Outcome {
        bool picture = true;
        bool state = false;
    };
    FramePacer pacer{PERIOD};
    double now = 0.0;
    double frame_cost = 0.004;
    double layout_cost = LAYOUT_COST;
    std::function<Outcome(double)> frame = [](double) { return Outcome{}; };
    std::vector<double> laid_out;
    std::vector<double> shown;
    std::vector<double> waits;
    bool held = false;  // a picture not yet on screen

    void run(const std::vector<Event>& events, double end) {
        std::size_t next = 0;
        const auto take_arrived = [&] {
            for (; next < events.size() && events[next].at <= now; ++next) {
                if (events[next].asked) {
                    pacer.asked();
                } else {
                    pacer.moved();
                }
            }
        };
        while (now < end) {
            const FramePacer::Step step = pacer.next(now);
            if (!step.draw) {
                waits.push_back(step.wait);
                const double wake = now + step.wait;
                // A wait ends at the first event, or at its time-out.
                now = next < events.size() && events[next].at <= wake
                          ? std::max(now, events[next].at)
                          : wake;
                take_arrived();
                continue;
            }
            take_arrived();
            pacer.began(now);
            pacer.laid_out(layout_cost);
            laid_out.push_back(now);
            const Outcome outcome = frame(now);
            if (outcome.state) {
                pacer.settle();
            }
            double cost = layout_cost;
            if (outcome.picture || held) {
                if (pacer.show_now(now)) {
                    pacer.shown(now);
                    shown.push_back(now);
                    held = false;
                    cost = frame_cost;
                } else {
                    pacer.hold();
                    held = true;
                }
            }
            now += cost;
        }
    }
    static std::vector<double> from(const std::vector<double>& times, double t) {
        std::vector<double> later;
        std::copy_if(times.begin(), times.end(), std::back_inserter(later),
                     [&](double f) { return f >= t; });
        return later;
    }
};

// The first frame, and nothing after it: a window that has settled.
Simulation settled() {
    Simulation sim;
    sim.frame = [](double) { return Simulation::Outcome{.picture = false}; };
    sim.run({}, 0.5);  // it rests from its first frame on
    return sim;
}

std::vector<Event> motion(double from, double seconds) {
    std::vector<Event> events;
    for (double t = from; t < from + seconds; t += 0.005) {
        events.push_back({t, false});
    }
    return events;
}

TEST(FramePacer, MotionFasterThanTheDisplayShowsAtMostOnePicturePerRefresh) {
    for (const double cost : {0.001, 0.004, PERIOD}) {  // light, heavy, vsync
        SCOPED_TRACE(cost);
        Simulation sim = settled();
        sim.frame_cost = cost;
        // The worst case: every layout under the motion changes the picture.
        sim.frame = [](double) { return Simulation::Outcome{}; };
        const std::vector<Event> events = motion(1.0, 1.0);
        sim.run(events, 3.0);

        const std::vector<double> shown = Simulation::from(sim.shown, 1.0);
        for (std::size_t i = 1; i < shown.size(); ++i) {
            EXPECT_GE(shown[i] - shown[i - 1], PERIOD - 1e-9) << "picture " << i;
        }
        // A picture every period while the motion comes, not fewer: the cap
        // adds no frame time of its own, even where the swap waits for vsync.
        EXPECT_GE(shown.size(), 59u);
        EXPECT_LE(shown.size(), 62u);
        // Every motion is laid out at once or, while a frame runs, after it;
        // its picture is on screen within a period.
        for (const Event& event : events) {
            const auto laid = std::lower_bound(sim.laid_out.begin(), sim.laid_out.end(), event.at);
            ASSERT_NE(laid, sim.laid_out.end());
            EXPECT_LE(*laid - event.at, cost + LAYOUT_COST + 1e-9) << "motion at " << event.at;
            const auto picture = std::lower_bound(shown.begin(), shown.end(), event.at);
            ASSERT_NE(picture, shown.end());
            EXPECT_LE(*picture - event.at, PERIOD + cost + 1e-9) << "motion at " << event.at;
        }
        // The last held picture goes on screen, then nothing more is drawn.
        EXPECT_GE(sim.shown.back(), events.back().at);
        EXPECT_LE(Simulation::from(sim.laid_out, events.back().at + PERIOD + cost).size(), 1u);
        for (const double wait : sim.waits) {
            ASSERT_GT(wait, 0.0);  // GLFW takes only positive time-outs
        }
    }
}

// Where a layout is dear (a mebibyte in a field), motion takes no more than
// its share of the time, and never more than a layout per period.
TEST(FramePacer, MotionLaysOutNoMoreThanItsShareWhereLayoutsAreDear) {
    for (const double layout : {0.002, 0.007}) {
        SCOPED_TRACE(layout);
        Simulation sim = settled();
        sim.layout_cost = layout;
        sim.frame = [](double) { return Simulation::Outcome{.picture = false}; };
        sim.run(motion(1.0, 1.0), 2.5);
        const std::vector<double> laid = Simulation::from(sim.laid_out, 1.0);
        const double gap = std::min(PERIOD, layout * (1 - FramePacer::MOTION_LAYOUT_SHARE) /
                                                FramePacer::MOTION_LAYOUT_SHARE);
        for (std::size_t i = 1; i < laid.size(); ++i) {
            EXPECT_GE(laid[i] - laid[i - 1], gap - 1e-6) << "layout " << i;
        }
        EXPECT_GE(laid.size(), static_cast<std::size_t>(0.9 / gap));
    }
}

// A key, a character or a button: laid out and shown at once, however short
// the time since the last picture, while frames are settling or pictures are
// held for the pace.
TEST(FramePacer, AnAskedFrameIsDrawnAndShownAtOnceWhateverThePace) {
    const struct {
        const char* before;
        std::vector<Event> events;
    } cases[] = {
        {"a picture 3 ms before", {{1.000, true}, {1.003, true}}},
        {"settling frames due", {{1.000, true}, {1.006, true}}},
        {"motion held for the pace", {{1.000, false}, {1.002, false}, {1.008, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Simulation sim = settled();
        sim.frame_cost = 0.001;
        // Each frame changes the picture and leaves state to settle.
        sim.frame = [](double) { return Simulation::Outcome{.picture = true, .state = true}; };
        sim.run(c.events, 1.1);
        const double key = c.events.back().at;
        const std::vector<double> laid = Simulation::from(sim.laid_out, key);
        const std::vector<double> shown = Simulation::from(sim.shown, key);
        ASSERT_FALSE(laid.empty());
        ASSERT_FALSE(shown.empty());
        EXPECT_DOUBLE_EQ(laid.front(), key);
        EXPECT_DOUBLE_EQ(shown.front(), key);
    }
}

// Frames nobody asked for keep the pace, and the window rests as soon as a
// frame changes nothing the next one starts from.
TEST(FramePacer, SettlingFramesArePacedAndEndWithTheFirstFrameThatChangesNoState) {
    Simulation sim = settled();
    int settling = 2;  // the key's frame and one after it change the state
    sim.frame = [&](double) {
        return Simulation::Outcome{.picture = true, .state = settling-- > 0};
    };
    sim.run({{1.0, true}}, 3.0);
    const std::vector<double> laid = Simulation::from(sim.laid_out, 1.0);
    ASSERT_EQ(laid.size(), 3u);
    EXPECT_DOUBLE_EQ(laid[0], 1.0);
    EXPECT_NEAR(laid[1] - laid[0], PERIOD, 1e-9);
    EXPECT_NEAR(laid[2] - laid[1], PERIOD, 1e-9);
    const FramePacer::Step step = sim.pacer.next(sim.now);
    EXPECT_FALSE(step.draw);
    EXPECT_TRUE(step.idle);
    EXPECT_EQ(step.wait, FramePacer::IDLE_WAKE_SECONDS);
}

TEST(FramePacer, AnIdleWindowLaysOutOnlyItsFirstFrame) {
    Simulation sim = settled();
    sim.run({}, 10.0);
    ASSERT_EQ(sim.laid_out.size(), 1u);
    EXPECT_EQ(sim.laid_out.front(), 0.0);  // the first frame is not held back
}

// After a rest the first motion's picture shows at once; the next one, 5 ms
// on, waits for the pace, laid out anew when it is due.
TEST(FramePacer, TheFirstMotionAfterARestShowsAtOnceTheNextKeepsThePace) {
    Simulation sim = settled();
    sim.frame_cost = 0.001;
    sim.frame = [](double) { return Simulation::Outcome{}; };  // a hover each time
    sim.run({{2.0, false}, {2.005, false}}, 3.0);
    const std::vector<double> shown = Simulation::from(sim.shown, 2.0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_DOUBLE_EQ(shown[0], 2.0);
    EXPECT_NEAR(shown[1], 2.0 + PERIOD, 1e-9);
    EXPECT_EQ(Simulation::from(sim.laid_out, 2.0).size(), 3u);  // 2.0, 2.005, the held one
}

TEST(FramePacer, ARequestedFrameIsOnePacedFrame) {
    Simulation sim = settled();
    sim.pacer.request_frame();
    sim.run({}, 2.0);
    EXPECT_EQ(Simulation::from(sim.laid_out, 0.5).size(), 1u);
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
