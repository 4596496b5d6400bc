// The stage driver: a tap queued for its moment and a tap a window loop hands over late are
// judged alike, on any clock origin and input delay, including taps on a tick's own moment
// (the tick due then runs first); a stage gone from view takes no queued tap.
#include <gtest/gtest.h>

#include <vector>

#include "StageFixture.h"
#include "rhythm/StageDriver.h"

namespace gira::testing {
namespace {

struct Judged {
    std::vector<TimedTap> taps;
    int hits = 0, wrongTaps = 0;
    friend bool operator==(const Judged&, const Judged&) = default;
};

// The green note launched at frame 100 covers its target from tick 108.8 to 113.2 (see
// AutoplayTest); taps on ticks 108, 109 and 113 and between them.
const std::vector<TimedTap> kTaps = {
    {tickTime(108), Lane::Verde},        {tickTime(109), Lane::Verde},
    {tickTime(111) + 1000, Lane::Verde}, {tickTime(111) + 1000, Lane::Roja},
    {tickTime(113), Lane::Verde},        {tickTime(120), Lane::Verde}};

Judged play(TimeUs origin, TimeUs delay, bool queued) {
    FakeHost host;
    LevelStage stage(level(1), {{100, Lane::Verde}}, host);
    stage.setInputDelay(delay);
    Scheduler scheduler;
    scheduler.runUntil(origin);
    StageDriver driver(scheduler, stage, origin);
    driver.tickAlone();
    if (queued) {
        driver.post(kTaps);
    } else {
        for (const TimedTap& t : kTaps) driver.tap(t.at, t.lane);
    }
    driver.runTo(origin + tickTime(130));
    return {stage.judgedTaps(), stage.tally()[0].hits, stage.tally()[0].wrongTaps};
}

TEST(StageDriver, QueuedAndLateHandedTapsAreJudgedAlikeOnAnyOriginAndDelay) {
    const Judged reference = play(0, 0, false);
    EXPECT_EQ(reference.taps, kTaps);   // judged at their own moments, in order
    EXPECT_EQ(reference.hits, 3);       // ticks 109, 111 and 113 while the note covers its target
    EXPECT_EQ(reference.wrongTaps, 2);  // tick 108 is before, tick 120 after
    for (const TimeUs origin : {TimeUs{0}, millis(5000) + 17}) {
        for (const TimeUs delay : {TimeUs{0}, millis(35), tickTime(2)}) {
            EXPECT_EQ(play(origin, delay, true), play(origin, delay, false))
                << origin << " " << delay;
            EXPECT_EQ(play(origin, delay, true).taps, kTaps) << origin << " " << delay;
        }
    }
}

TEST(StageDriver, AStageGoneTakesNoQueuedTapAndADriverGoneLeavesNothingQueued) {
    FakeHost host;
    LevelStage stage(level(1), {{100, Lane::Verde}}, host);
    Scheduler scheduler;
    bool live = true;
    {
        StageDriver driver(scheduler, stage, 0, [&] { return live; });
        driver.post(kTaps);
        for (int i = 0; i < 120; ++i) stage.tickTree();  // ticked from outside, as the shell does
        live = false;
        driver.runTo(tickTime(130));
        EXPECT_TRUE(stage.judgedTaps().empty());
        driver.post(kTaps);
        EXPECT_FALSE(scheduler.empty());
    }
    EXPECT_TRUE(scheduler.empty());
}

}  // namespace
}  // namespace gira::testing
