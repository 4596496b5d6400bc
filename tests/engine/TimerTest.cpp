/*
 * Timers run on a simulated clock that moves only in runUntil, so each tick can be checked to the
 * millisecond.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Scheduler.h"
#include "engine/Timer.h"

namespace gira {
namespace {

TEST(Timer, StartingARunningTimerKeepsItsPeriodAndPhase) {
    Scheduler s;
    Timer t(s, millis(3000));
    std::vector<TimeUs> ticks;
    t.onTick.bind("rec", [&] { ticks.push_back(s.now()); });
    t.start();
    s.runUntil(millis(1000));
    t.start();  // must not restart the period
    s.runUntil(millis(2999));
    // A new period from here would move the tick from 3000 to 5999.
    t.start();
    s.runUntil(millis(9000));
    EXPECT_EQ(ticks, (std::vector<TimeUs>{millis(3000), millis(6000), millis(9000)}));
}

TEST(Timer, RepeatCountEndsWithTickThenEnd) {
    Scheduler s;
    Timer t(s, millis(1000), 3);
    std::string trace;
    t.onTick.bind("tick", [&] { trace += "t" + std::to_string(t.currentCount()); });
    t.onEnd.bind("end", [&] { trace += "E"; });
    t.start();
    // Time enough for ten ticks, so the count of 3 is what ends the timer.
    s.runUntil(millis(10000));
    EXPECT_EQ(trace, "t1t2t3E");
    EXPECT_FALSE(t.running());
}

TEST(Timer, StopFromItsOwnTickPreventsTheNextTick) {
    Scheduler s;
    Timer t(s, millis(100));
    int n = 0;
    t.onTick.bind("once", [&] {
        ++n;
        t.stop();
    });
    t.start();
    s.runUntil(millis(1000));
    EXPECT_EQ(n, 1);
    t.start();  // a stopped timer starts a full period from now
    s.runUntil(millis(1099));
    // The earlier stop must leave no old tick behind that could fire before 1100.
    EXPECT_EQ(n, 1);
    s.runUntil(millis(1100));
    EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace gira
