/*
 * The scheduler is tested first, then the timers that run on it, then sets of named handlers like
 * those a timer calls. Time is simulated: a timer ticks only as runUntil moves its scheduler's
 * clock, so the expected times are exact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Scheduler.h"
#include "engine/Timer.h"

namespace gira {
namespace {

TEST(Scheduler, DispatchesInTimeThenPostingOrder) {
    Scheduler s;
    std::string trace;
    s.post(millis(20), [&] { trace += "c"; });
    s.post(millis(10), [&] { trace += "a"; });
    s.post(millis(10), [&] { trace += "b"; });
    s.post(millis(30), [&] { trace += "never"; });
    // Time comes before posting order: "c" was posted first but is due last, while "a" and "b"
    // share 10 ms and keep their order.
    s.runUntil(millis(25));
    EXPECT_EQ(trace, "abc");
    EXPECT_EQ(s.now(), millis(25));
    EXPECT_EQ(s.pending(), 1u);
}

TEST(Scheduler, EventsPostedWhileRunningRunInTheSameCallWhenDue) {
    Scheduler s;
    std::vector<TimeUs> seen;
    s.post(millis(5), [&] {
        seen.push_back(s.now());
        // Due before the running call's 10 ms limit, so it needs no second runUntil.
        s.post(millis(7), [&] { seen.push_back(s.now()); });
        s.postNow([&] { seen.push_back(s.now()); });
    });
    s.runUntil(millis(10));
    EXPECT_EQ(seen, (std::vector<TimeUs>{millis(5), millis(5), millis(7)}));
}

TEST(Scheduler, CancelledEventNeverRuns) {
    Scheduler s;
    bool ran = false;
    auto id = s.post(millis(1), [&] { ran = true; });
    EXPECT_TRUE(s.cancel(id));
    EXPECT_FALSE(s.cancel(id));
    s.runUntil(millis(2));
    EXPECT_FALSE(ran);
}

TEST(Timer, StartingARunningTimerKeepsItsPeriodAndPhase) {
    Scheduler s;
    Timer t(s, millis(3000));
    std::vector<TimeUs> ticks;
    t.onTick.bind("rec", [&] { ticks.push_back(s.now()); });
    t.start();
    s.runUntil(millis(1000));
    t.start();  // must not restart the period
    // One millisecond short of the first tick. Had the start at 1000 begun a new period, that tick
    // would come at 4000 instead of 3000.
    s.runUntil(millis(2999));
    t.start();
    s.runUntil(millis(9000));
    EXPECT_EQ(ticks, (std::vector<TimeUs>{millis(3000), millis(6000), millis(9000)}));
}

TEST(Timer, RepeatCountEndsWithTickThenEnd) {
    Scheduler s;
    Timer t(s, millis(1000), 3);
    std::string trace;
    // The count is already raised when the handler runs, so the first tick reads 1.
    t.onTick.bind("tick", [&] { trace += "t" + std::to_string(t.currentCount()); });
    t.onEnd.bind("end", [&] { trace += "E"; });
    t.start();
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
        // Stopping inside the handler must hold even though the timer is in the middle of its
        // tick.
        t.stop();
    });
    t.start();
    s.runUntil(millis(1000));
    EXPECT_EQ(n, 1);
    t.start();  // a stopped timer starts a full period from now
    // Started again at 1000 with a period of 100, so the next tick is due at 1100 and not yet
    // here.
    s.runUntil(millis(1099));
    EXPECT_EQ(n, 1);
    s.runUntil(millis(1100));
    EXPECT_EQ(n, 2);
}

TEST(HandlerSet, BindingTheSameHandlerAgainChangesNothing) {
    HandlerSet set;
    int a = 0, b = 0;
    for (int i = 0; i < 5; ++i) {
        set.bind("a", [&] { ++a; });
    }
    EXPECT_FALSE(set.bind("a", [&] { a += 100; }));
    set.bind("b", [&] { ++b; });
    set.emit();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(set.size(), 2u);
}

TEST(HandlerSet, AHandlerMayUnbindItselfDuringEmit) {
    HandlerSet set;
    int runs = 0, other = 0;
    set.bind("self", [&] {
        ++runs;
        set.unbind("self");
    });
    set.bind("other", [&] { ++other; });
    set.emit();
    // The second emit shows that only "self" was removed.
    set.emit();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(other, 2);
}

}  // namespace
}  // namespace gira
