// Whole levels headless: autoplay hits every note once, and a recorded play gives the same result
// whatever rate the loop polls and draws at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../support/MadeUpPlay.h"
#include "../support/SourceChartFiles.h"
#include "StageFixture.h"
#include "levels/ChartFile.h"
#include "rhythm/Lanes.h"
#include "rhythm/StageDriver.h"

namespace gira::testing {
namespace {

struct AutoplayCase {
    int level;
    double porcentaje;        // < 0: not fixed for this level
    std::int64_t puntuacion;  // < 0: not fixed
};

class Autoplay : public ::testing::TestWithParam<AutoplayCase> {};

TEST_P(Autoplay, HitsEveryNoteItCanWithoutAMiss) {
    const auto& c = GetParam();
    const LevelInfo& l = level(c.level);
    StageFixture d(l, realChart(l));
    d.stage->setAutoplay(true);
    d.runToFrame(l.resultsFrame);
    int hits = 0;
    for (const auto& lane : d.stage->tally()) {
        EXPECT_EQ(lane.misses, 0);
        EXPECT_EQ(lane.wrongTaps, 0);
        hits += lane.hits;
    }
    EXPECT_EQ(d.v().cuentaFallos, 0);
    EXPECT_NEAR(d.v().porcentaje, 0.5 + 0.01 * hits, 1e-9);
    if (c.porcentaje >= 0) {
        EXPECT_EQ(hits, l.totalLaunches);
        EXPECT_NEAR(d.v().porcentaje, c.porcentaje, 1e-9);
    }
    if (c.puntuacion >= 0) {
        EXPECT_EQ(d.v().puntuacion, c.puntuacion);
    }
}

// Levels 1 and 2: every note is hit once, and every 15 hits earn a 50-point bonus.
INSTANTIATE_TEST_SUITE_P(Levels, Autoplay,
                         ::testing::Values(AutoplayCase{1, 1.22, 72 * 5 + 4 * 50},
                                           AutoplayCase{2, 1.56, 106 * 5 + 7 * 50},
                                           AutoplayCase{3, -1, -1}, AutoplayCase{4, -1, -1},
                                           AutoplayCase{5, -1, -1}, AutoplayCase{6, -1, -1},
                                           AutoplayCase{7, -1, -1}),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

TEST(Autoplay, TapsThroughTheButtonsSoNothingHappensBeforeFrame99) {
    const LevelInfo& l = level(1);
    StageFixture d(l, {{50, Lane::Verde}, {100, Lane::Roja}});
    d.stage->setAutoplay(true);
    d.runToFrame(98);
    EXPECT_EQ(d.stage->tally()[0].hits, 0);  // the early note passed its target unbound
    d.runToFrame(130);
    EXPECT_EQ(d.stage->tally()[1].hits, 1);
    EXPECT_EQ(d.v().cuentaFallos, 0);
}

// A made-up play of level 5: most notes tapped up to 100 ms off their target moment, some
// forgotten, some tapped twice, and stray taps between them.
std::vector<TimedTap> humanPlay(const NoteChart& chart, const LevelInfo& l) {
    return madeUpPlay(chart, l.lanes, {12345, 100000, 30000});
}

struct PlayResult {
    StageSnapshot snapshot;
    LaneTally tally;
    std::string scoreText;
    bool operator==(const PlayResult& o) const {
        return snapshot.frame == o.snapshot.frame && snapshot.puntuacion == o.snapshot.puntuacion &&
               snapshot.porcentaje == o.snapshot.porcentaje &&
               snapshot.cuentaFallos == o.snapshot.cuentaFallos &&
               snapshot.combo == o.snapshot.combo && snapshot.comboNeg == o.snapshot.comboNeg &&
               scoreText == o.scoreText &&
               std::equal(tally.begin(), tally.end(), o.tally.begin(), [](auto& a, auto& b) {
                   return a.hits == b.hits && a.misses == b.misses && a.wrongTaps == b.wrongTaps &&
                          a.launches == b.launches;
               });
    }
};

PlayResult resultOf(const LevelStage& stage) {
    return {stage.snapshot(), stage.tally(), stage.score().text};
}

// A loop that wakes `fps` times a second of a virtual clock, hands over the taps that came in
// since it last woke (each at its own timestamp), runs the ticks due, and draws.
PlayResult playAtFrameRate(const LevelInfo& l, const NoteChart& chart,
                           const std::vector<TimedTap>& taps, int fps) {
    FakeHost host;
    LevelStage stage(l, chart, host);
    Scheduler scheduler;
    StageDriver runner(scheduler, stage, 0);
    runner.tickAlone();
    const TimeUs end = tickTime(l.resultsFrame + 5);
    std::size_t nextTap = 0;
    double drawn = 0;
    for (std::int64_t frame = 0;; ++frame) {
        const TimeUs now = frame * kMicrosPerSecond / fps;
        while (nextTap < taps.size() && taps[nextTap].at <= now) {
            runner.tap(taps[nextTap].at, taps[nextTap].lane);
            ++nextTap;
        }
        runner.runTo(now);
        const double fraction = runner.tickFraction(now);
        for (int i = 0; i < l.lanes; ++i) drawn += stage.note(laneAt(i)).drawBox(fraction).y;
        if (now >= end) break;
    }
    EXPECT_NE(drawn, 0.0);
    return resultOf(stage);
}

TEST(Determinism, SameTapsGiveSameResultsAt30And60And144FramesPerSecond) {
    const LevelInfo& l = level(5);
    const NoteChart chart = realChart(l);
    const auto taps = humanPlay(chart, l);

    FakeHost host;
    LevelStage reference(l, chart, host);
    replay(reference, taps, l.resultsFrame + 5);
    const PlayResult expected = resultOf(reference);
    ASSERT_GT(expected.snapshot.puntuacion, 0);
    ASSERT_GT(expected.snapshot.cuentaFallos, 0);
    ASSERT_EQ(expected.snapshot.frame, l.resultsFrame);

    for (int fps : {30, 60, 144, 24, 1000}) {
        EXPECT_TRUE(playAtFrameRate(l, chart, taps, fps) == expected) << fps << " fps";
    }
}

TEST(Determinism, TapIsJudgedWhereItsNoteIsDrawnAtThatMoment) {
    // The green note launched at frame 100 (tick 99) is on note frame tick - 97; between ticks
    // it is drawn gliding towards the next frame. It covers its target while its centre is less
    // than 80 px (2.22 frames of 36 px) from the target's, i.e. from note frame 11.78 to 16.22:
    // tick 108 + 0.78 to tick 113 + 0.22, centred on tick 111, where its guitar note sounds.
    const LevelInfo& l = level(1);
    const TimeUs tick = tickTime(1);
    struct Case {
        TimeUs at;
        bool hit;
    };
    for (const Case& c :
         {Case{tickTime(108) + tick * 75 / 100, false}, Case{tickTime(108) + tick * 80 / 100, true},
          Case{tickTime(109), true}, Case{tickTime(111), true},
          Case{tickTime(113) + tick * 20 / 100, true}, Case{tickTime(113) + tick * 25 / 100, false},
          Case{tickTime(114) - 1, false}}) {
        FakeHost host;
        LevelStage stage(l, {{100, Lane::Verde}}, host);
        Scheduler scheduler;
        StageDriver runner(scheduler, stage, 0);
        runner.tickAlone();
        runner.tap(c.at, Lane::Verde);
        EXPECT_EQ(stage.tally()[0].hits, c.hit ? 1 : 0) << c.at;
        EXPECT_EQ(stage.tally()[0].wrongTaps, c.hit ? 0 : 1) << c.at;
    }
}

TEST(Determinism, TickGridCountsEveryTickFromItsOwnStart) {
    for (std::int64_t n : {0, 1, 2, 23, 24, 109, 2561, 100000}) {
        EXPECT_EQ(ticksStartedBy(tickTime(n)), n + 1) << n;
        if (n > 0) {
            EXPECT_EQ(ticksStartedBy(tickTime(n) - 1), n) << n;
        }
    }
}

}  // namespace
}  // namespace gira::testing
