// Each hit's timing error: the figures of a list of errors, the errors a scripted play leaves on
// the stage (taps at known distances from their notes' target moments), autoplay's, and the same
// errors from a replay of the play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "StageFixture.h"
#include "engine/Scheduler.h"
#include "levels/ChartRules.h"
#include "rhythm/HitTiming.h"
#include "rhythm/Lanes.h"
#include "rhythm/Replay.h"
#include "rhythm/ReplayCheck.h"
#include "rhythm/StageDriver.h"

namespace gira::testing {
namespace {

struct FiguresCase {
    const char* name;
    std::vector<TimeUs> errors;
    int count;
    double meanMs, spreadMs;
};

class Figures : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(Figures, AreTheCountMeanAndPopulationSpread) {
    const FiguresCase& c = GetParam();
    const TimingFigures f = timingFigures(c.errors);
    EXPECT_EQ(f.count, c.count);
    EXPECT_DOUBLE_EQ(f.meanMs, c.meanMs);
    EXPECT_DOUBLE_EQ(f.spreadMs, c.spreadMs);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Figures,
    ::testing::Values(FiguresCase{"None", {}, 0, 0, 0}, FiguresCase{"One", {-12500}, 1, -12.5, 0},
                      // Equal errors have no spread, however large they are.
                      FiguresCase{"AllEqual", {91999, 91999, 91999}, 3, 91.999, 0},
                      FiguresCase{"TwoApart", {10000, 50000}, 2, 30, 20},
                      FiguresCase{"EarlyAndLate", {-40000, 0, 40000, 0}, 4, 0, 28.284271247461902},
                      // Sub-millisecond errors keep their µs.
                      FiguresCase{"Micro", {1, 2, 3}, 3, 0.002, 0.00081649658092772606}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimingCaption, CarriesTheFiguresAndEveryErrorInWholeMicroseconds) {
    EXPECT_EQ(timingCaption({}), "0 0 0");
    const std::vector<TimeUs> errors = {10000, 50000, -1};
    // mean 19999.67 µs -> 20000; spread 21602.78 -> 21603 (population)
    EXPECT_EQ(timingCaption(errors), "3 20000 21603 10000 50000 -1");
}

// Level 1 (lanes green, red, pink) on a small chart: four notes on green, three on red, two on
// pink, all launched after the judgement starts.
const NoteChart kChart = {{120, Lane::Verde}, {130, Lane::Roja},  {170, Lane::Verde},
                          {180, Lane::Roja},  {220, Lane::Verde}, {230, Lane::Roja},
                          {270, Lane::Verde}, {300, Lane::Rosa},  {340, Lane::Rosa}};

TimeUs targetOf(int launchFrame) {
    return tickTime(targetTickOfLaunch(launchFrame));
}

class ScriptedPlay : public ::testing::Test {
  protected:
    // Green's notes tapped 10 ms and 50 ms late by turns, red's 20 ms early, pink's never; a
    // wrong tap on red between notes. Taps go in at their moments, as a player's would.
    ScriptedPlay() : d(level(1), kChart) {
        Scheduler scheduler;
        StageDriver runner(scheduler, *d.stage, 0);
        runner.tickAlone();
        std::vector<TimedTap> taps;
        int k = 0;
        for (const Launch& l : kChart) {
            if (l.lane == Lane::Verde)
                taps.push_back({targetOf(l.frame) + (k++ % 2 ? 50000 : 10000), l.lane});
            if (l.lane == Lane::Roja) taps.push_back({targetOf(l.frame) - 20000, l.lane});
        }
        taps.push_back({targetOf(150), Lane::Roja});  // no red note near: a wrong tap
        std::sort(taps.begin(), taps.end(), [](auto& a, auto& b) { return a.at < b.at; });
        for (const TimedTap& t : taps) runner.tap(t.at, t.lane);
        runner.runTo(tickTime(resultsTick(level(1))));
    }

    StageFixture d;
};

TEST_F(ScriptedPlay, KeepsEachHitsDistanceFromItsTargetMoment) {
    const HitErrors& e = d.stage->hitErrors();
    EXPECT_EQ(e[laneIndex(Lane::Verde)], (std::vector<TimeUs>{10000, 50000, 10000, 50000}));
    EXPECT_EQ(e[laneIndex(Lane::Roja)], (std::vector<TimeUs>{-20000, -20000, -20000}));
    // Pink's notes were missed and red's wrong tap hit nothing: neither adds an error.
    EXPECT_TRUE(e[laneIndex(Lane::Rosa)].empty());
    EXPECT_EQ(d.stage->tally()[laneIndex(Lane::Rosa)].misses, 2);
    EXPECT_EQ(d.stage->tally()[laneIndex(Lane::Roja)].wrongTaps, 1);

    const TimingFigures green = timingFigures(e[laneIndex(Lane::Verde)]);
    EXPECT_EQ(green.count, 4);
    EXPECT_DOUBLE_EQ(green.meanMs, 30);
    EXPECT_DOUBLE_EQ(green.spreadMs, 20);
    const TimingFigures red = timingFigures(e[laneIndex(Lane::Roja)]);
    EXPECT_EQ(red.count, 3);
    EXPECT_DOUBLE_EQ(red.meanMs, -20);
    EXPECT_DOUBLE_EQ(red.spreadMs, 0);
}

TEST_F(ScriptedPlay, ResultsShowEachLanesTimingOnItsStrip) {
    ASSERT_TRUE(d.stage->results().has_value());
    EXPECT_EQ(d.stage->laneTiming(Lane::Verde).caption, "4 30000 20000 10000 50000 10000 50000");
    EXPECT_EQ(d.stage->laneTiming(Lane::Roja).caption, "3 -20000 0 -20000 -20000 -20000");
    EXPECT_EQ(d.stage->laneTiming(Lane::Rosa).caption, "0 0 0");
    for (Lane lane : {Lane::Verde, Lane::Roja, Lane::Rosa}) {
        EXPECT_TRUE(d.stage->laneTiming(lane).shown()) << laneWord(lane);
        // Drawn over the lane's row, which leaves it room.
        const Box& strip = d.stage->laneTiming(lane).box;
        const Box& row = d.stage->laneStats(lane).box;
        EXPECT_TRUE(strip.x == row.x && strip.y == row.y && strip.w == row.w && strip.h == row.h)
            << laneWord(lane);
    }
}

TEST_F(ScriptedPlay, AReplayOfThePlayComesToTheSameErrors) {
    const Replay replay = replayOf(*d.stage, kChart, d.host.getItems());
    HitErrors replayed;
    ASSERT_TRUE(replayFigures(replay, kChart, &replayed));
    EXPECT_EQ(replayed, d.stage->hitErrors());
}

TEST(HitTiming, TapsJustInsideTheHitWindowKeepTheirWholeError) {
    // The note overlaps its target while the centres are under 80 px (2 2/9 frames) apart:
    // 92.59 ms either side of the target moment.
    StageFixture d(level(1), {{120, Lane::Verde}, {170, Lane::Verde}, {220, Lane::Verde}});
    Scheduler scheduler;
    StageDriver runner(scheduler, *d.stage, 0);
    runner.tickAlone();
    runner.tap(targetOf(120) - 92500, Lane::Verde);
    runner.tap(targetOf(170) + 92500, Lane::Verde);
    runner.tap(targetOf(220) + 93000, Lane::Verde);  // too late: a wrong tap, then a miss
    runner.runTo(targetOf(300));
    EXPECT_EQ(d.stage->hitErrors()[0], (std::vector<TimeUs>{-92500, 92500}));
    EXPECT_EQ(d.stage->tally()[0].wrongTaps, 1);
}

// A host whose clock says when each tap reaches the stage.
class ArrivalHost final : public QuietLevelHost {
  public:
    std::optional<TimeUs> stageMoment() const override { return arrival; }
    std::optional<TimeUs> arrival;
};

TEST(HitTiming, AnInputDelayIsTakenOffBeforeTheErrorIsMeasured) {
    // Each tap made at its offset reaches the stage the delay later.
    for (const int delayMs : {0, 45, 180}) {
        ArrivalHost host;
        LevelStage stage(level(1), kChart, host);
        stage.setInputDelay(millis(delayMs));
        Scheduler scheduler;
        StageDriver runner(scheduler, stage, 0);
        runner.tickAlone();
        for (const auto& [frame, lane, off] :
             {std::tuple{120, Lane::Verde, 30000}, std::tuple{130, Lane::Roja, -20000},
              std::tuple{170, Lane::Verde, -5000}}) {
            const TimeUs arrival = targetOf(frame) + off + millis(delayMs);
            runner.runTo(arrival);
            host.arrival = arrival;
            stage.button(lane).onTap.emit();
        }
        EXPECT_EQ(stage.hitErrors()[0], (std::vector<TimeUs>{30000, -5000})) << delayMs;
        EXPECT_EQ(stage.hitErrors()[1], (std::vector<TimeUs>{-20000})) << delayMs;
    }
}

TEST(AutoplayTimingWithADelay, HitsEveryNoteOnItsTargetMoment) {
    // Level 2 relaunches no running note, so every hit can be dead on.
    const LevelInfo& l = level(2);
    const NoteChart chart = realChart(l);
    for (const int delayMs : {70, 300}) {
        QuietLevelHost host;
        LevelStage stage(l, chart, host);
        stage.setInputDelay(millis(delayMs));
        stage.setAutoplay(true);
        while (!stage.results()) stage.tickTree();
        for (int i = 0; i < l.lanes; ++i) {
            const auto& errors = stage.hitErrors()[i];
            EXPECT_EQ(static_cast<int>(errors.size()), stage.tally()[i].launches) << delayMs;
            EXPECT_TRUE(std::all_of(errors.begin(), errors.end(), [](TimeUs e) { return e == 0; }))
                << delayMs << " ms, lane " << i;
        }
    }
}

class AutoplayTiming : public ::testing::TestWithParam<int> {};

TEST_P(AutoplayTiming, HitsOnTheTargetMomentExceptBeforeARelaunch) {
    const LevelInfo& l = level(GetParam());
    const NoteChart chart = realChart(l);
    StageFixture d(l, chart);
    d.stage->setAutoplay(true);
    d.runToFrame(l.resultsFrame);
    int hits = 0, off = 0;
    for (int i = 0; i < l.lanes; ++i) {
        const auto& errors = d.stage->hitErrors()[i];
        EXPECT_EQ(static_cast<int>(errors.size()), d.stage->tally()[i].hits) << i;
        hits += static_cast<int>(errors.size());
        for (TimeUs e : errors) {
            // A note relaunched before it is centred is tapped on its last frame over the
            // target, one or two ticks early.
            EXPECT_TRUE(e == 0 || (e <= -tickTime(1) && e >= -tickTime(2) - 1)) << e;
            off += e != 0;
        }
    }
    EXPECT_GT(hits, 0);
    // Levels whose lanes never relaunch a running note are hit dead on.
    if (l.chart.closestGap == 0 || l.chart.closestGap > 13) {
        EXPECT_EQ(off, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoplayTiming, ::testing::Range(1, kLevelCount + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace gira::testing
