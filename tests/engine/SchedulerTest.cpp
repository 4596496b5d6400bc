/*
 * Events are posted at times on a simulated clock, and runUntil moves that clock and runs what is
 * due.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Scheduler.h"

namespace gira {
namespace {

TEST(Scheduler, DispatchesInTimeThenPostingOrder) {
    Scheduler s;
    std::string trace;
    s.post(millis(20), [&] { trace += "c"; });
    s.post(millis(10), [&] { trace += "a"; });
    s.post(millis(10), [&] { trace += "b"; });
    s.post(millis(30), [&] { trace += "never"; });
    s.runUntil(millis(25));
    EXPECT_EQ(trace, "abc");
    // The clock ends at the time asked for, not at the last event's 20 ms.
    EXPECT_EQ(s.now(), millis(25));
    EXPECT_EQ(s.pending(), 1u);
}

TEST(Scheduler, EventsPostedWhileRunningRunInTheSameCallWhenDue) {
    Scheduler s;
    std::vector<TimeUs> seen;
    s.post(millis(5), [&] {
        seen.push_back(s.now());
        s.post(millis(7), [&] { seen.push_back(s.now()); });
        // Posted after the 7 ms event but due at 5 ms, so it runs first.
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
    // The event is already gone, so a second cancel reports false.
    EXPECT_FALSE(s.cancel(id));
    s.runUntil(millis(2));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace gira
