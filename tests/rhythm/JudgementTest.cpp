// Hits, wrong taps, misses, combos and the star bar, on a five-lane stage with small charts.
#include <gtest/gtest.h>

#include <vector>

#include "StageFixture.h"
#include "rhythm/Lanes.h"

namespace gira::testing {
namespace {

// A note launched at stage frame 100 (tick 99) covers its target from stage frame 110 to 114
// and the fail bar from 117 to 119; it is idle again by frame 124, 125 or 126.
constexpr int kLaunch = 100;
constexpr int kFirstOnTarget = 110;
constexpr int kLastOnTarget = 114;
// Three frames, 117 to 119, lie over the bar. Tests stop one frame short of 117 and step once to
// catch the miss on the very tick it happens.
constexpr int kFirstOnBar = 117;
// Four frames past the latest idle frame, 126, so a note launched at 100 has cleared its hitFlag
// on whichever lane it ran.
constexpr int kAllIdle = 130;

// Level 5 is used for its five lanes; each test passes its own small chart in place of the level's
// real one.
const LevelInfo& fiveLanes() {
    return level(5);
}

struct LaneCase {
    Lane lane;
    // Whether a wrong tap here raises cuentaFallos. UnhitNote shares these cases but ignores this
    // field, because a miss counts on all five lanes.
    bool wrongTapCounts;
};

std::string laneCaseName(const ::testing::TestParamInfo<LaneCase>& info) {
    return std::string(laneWord(info.param.lane));
}

const auto kAllLanes = ::testing::Values(LaneCase{Lane::Verde, false}, LaneCase{Lane::Roja, false},
                                         LaneCase{Lane::Rosa, true}, LaneCase{Lane::Azul, true},
                                         LaneCase{Lane::Naranja, true});

class WrongTapOnIdleNote : public ::testing::TestWithParam<LaneCase> {};

// Two green hits first give the score, the stars and the combo something to lose. By frame 130 the
// green note is idle too, so a tap on green is as wrong as one on the other lanes.
TEST_P(WrongTapOnIdleNote, CostsStarsPointsAndComboButFalloOnlyOnPinkBlueOrange) {
    const auto [lane, counts] = GetParam();
    StageFixture d(fiveLanes(), {{kLaunch, Lane::Verde}});
    d.runToFrame(kFirstOnTarget);
    d.tap(Lane::Verde, 2);  // score 10, combo 2
    d.runToFrame(kAllIdle);
    ASSERT_EQ(d.v().puntuacion, 10);
    ASSERT_EQ(d.v().cuentaFallos, 0);

    d.tap(lane);
    // Spelled out as the steps taken: the start value, two hits up, one wrong tap down.
    EXPECT_DOUBLE_EQ(d.v().porcentaje, 0.5 + 0.01 + 0.01 - 0.01);
    EXPECT_DOUBLE_EQ(d.stage->barraEstrellas().scale, d.v().porcentaje);  // redrawn at once
    // A wrong tap takes off the 5 points a hit earns: 10 - 5 = 5.
    EXPECT_EQ(d.v().puntuacion, 5);
    EXPECT_EQ(d.v().combo, 0);
    EXPECT_EQ(d.v().comboNeg, 1);
    EXPECT_EQ(d.v().cuentaFallos, counts ? 1 : 0);
    // No tick has run since the tap, so the clip must leave frame 1 inside the tap handler itself.
    EXPECT_EQ(d.stage->bad().currentFrame(), 2);
    EXPECT_TRUE(d.stage->note(lane).idle());
    EXPECT_EQ(d.stage->tally()[laneIndex(lane)].wrongTaps, 1);
}

INSTANTIATE_TEST_SUITE_P(Lanes, WrongTapOnIdleNote, kAllLanes, laneCaseName);

class UnhitNote : public ::testing::TestWithParam<LaneCase> {};

// Stops at frame 116, where nothing may be charged yet, then steps once onto the bar.
TEST_P(UnhitNote, CostsExactlyOneMissOnEveryLane) {
    const Lane lane = GetParam().lane;
    StageFixture d(fiveLanes(), {{kLaunch, lane}});
    d.runToFrame(kFirstOnBar - 1);
    EXPECT_EQ(d.v().cuentaFallos, 0);
    d.tick();
    EXPECT_EQ(d.v().cuentaFallos, 1);
    // The miss sets the same flag a hit does, which is what keeps bar frames 118 and 119 from
    // charging the note again.
    EXPECT_EQ(d.stage->note(lane).hitFlag, 1);  // counted once per pass
    EXPECT_EQ(d.stage->bad().currentFrame(), 2);
    d.runToFrame(kAllIdle);
    EXPECT_EQ(d.v().cuentaFallos, 1);
    EXPECT_NEAR(d.v().porcentaje, 0.49, 1e-12);
    // The miss would take 5 points, but the score stops at zero.
    EXPECT_EQ(d.v().puntuacion, 0);
    EXPECT_EQ(d.v().comboNeg, 1);
    EXPECT_EQ(d.stage->tally()[laneIndex(lane)].misses, 1);
    EXPECT_EQ(d.stage->note(lane).hitFlag, 0);  // back to idle
}

INSTANTIATE_TEST_SUITE_P(Lanes, UnhitNote, kAllLanes, laneCaseName);

// The stars and comboNeg must still move when there are no points left to take.
TEST(Judgement, WrongTapAtScoreZeroStillCostsStarsAndCountsTowardsThePenalty) {
    StageFixture d(fiveLanes(), {});
    d.runToFrame(kLaunch);
    d.tap(Lane::Roja);
    EXPECT_EQ(d.v().puntuacion, 0);
    EXPECT_NEAR(d.v().porcentaje, 0.49, 1e-12);
    EXPECT_EQ(d.v().comboNeg, 1);
    // These nine bring comboNeg to 10. The penalty is paid by the tick, not by the tenth tap,
    // hence the tick before the checks.
    d.tap(Lane::Roja, 9);
    d.tick();
    EXPECT_EQ(d.v().comboNeg, 0);
    EXPECT_EQ(d.v().puntuacion, 0);
    EXPECT_EQ(d.stage->movComboNeg().currentFrame(), 2);
}

// A hit does not use the note up: while it covers its target each further tap scores 5 more. The
// flag left by the hits then lets it cross the bar without a miss.
TEST(Judgement, ThreeTapsOnOneCoveringNoteAreThreeHitsAndNoMissLater) {
    StageFixture d(fiveLanes(), {{kLaunch, Lane::Rosa}});
    d.runToFrame(kLastOnTarget);
    d.tap(Lane::Rosa, 3);
    EXPECT_EQ(d.v().puntuacion, 15);
    EXPECT_NEAR(d.v().porcentaje, 0.53, 1e-12);
    EXPECT_EQ(d.v().combo, 3);
    EXPECT_EQ(d.stage->good().currentFrame(), 2);
    // Unlike a wrong tap, which redraws the bar in its own handler, a hit changes porcentaje at
    // once and leaves the drawing to the tick.
    EXPECT_DOUBLE_EQ(d.stage->barraEstrellas().scale, 0.5);  // a hit waits for the next tick
    d.tick();
    EXPECT_NEAR(d.stage->barraEstrellas().scale, 0.53, 1e-12);
    d.runToFrame(kAllIdle);
    EXPECT_EQ(d.v().cuentaFallos, 0);
    EXPECT_EQ(d.v().puntuacion, 15);
    EXPECT_EQ(d.stage->tally()[laneIndex(Lane::Rosa)].hits, 3);
}

// Taps at frames 109 and 115, one frame outside the window on either side. Blue is a lane where
// wrong taps also raise cuentaFallos, so both counters reach 2.
TEST(Judgement, TapJustBeforeAndAfterTheTargetWindowIsWrong) {
    StageFixture d(fiveLanes(), {{kLaunch, Lane::Azul}});
    d.runToFrame(kFirstOnTarget - 1);
    d.tap(Lane::Azul);
    EXPECT_EQ(d.v().comboNeg, 1);
    d.runToFrame(kLastOnTarget + 1);
    d.tap(Lane::Azul);
    EXPECT_EQ(d.v().comboNeg, 2);
    EXPECT_EQ(d.v().cuentaFallos, 2);
    // A wrong tap leaves the flag alone, so this note can still be missed when it reaches the bar.
    EXPECT_EQ(d.stage->note(Lane::Azul).hitFlag, 0);
}

struct ComboCase {
    const char* name;
    // One entry per tick starting at frame 110, so a case can have at most five entries before the
    // note leaves its target after frame 114.
    std::vector<int> hitsPerTick;  // taps between consecutive ticks while the note is on target
    int bonuses;
    std::int64_t score;
};

class ComboBonus : public ::testing::TestWithParam<ComboCase> {};

// The tick pays a single bonus for any combo of 15 or more and then sets it to 0 rather than
// subtracting 15. Thirty hits in one gap give 30 * 5 + 50 = 200, while 15 and 15 with a tick
// between give 150 + 100 = 250.
TEST_P(ComboBonus, AppliesOnTheNextTickAndDropsTheSurplus) {
    const auto& c = GetParam();
    StageFixture d(fiveLanes(), {{kLaunch, Lane::Verde}});
    d.runToFrame(kFirstOnTarget);
    int bonuses = 0;
    for (int hits : c.hitsPerTick) {
        d.tap(Lane::Verde, hits);
        const auto before = d.v().puntuacion;
        // Read before the tick, because the tick resets the combo.
        const bool due = d.v().combo >= 15;
        d.tick();
        if (due) {
            ++bonuses;
            EXPECT_EQ(d.v().combo, 0);
            EXPECT_EQ(d.v().puntuacion, before + 50);
            EXPECT_EQ(d.stage->movCombo().currentFrame(), 2);
            EXPECT_EQ(d.stage->guitar().currentFrame(), 2);
            // The tick writes the score field before it adds the bonus, so the text still lacks
            // the 50 points.
            EXPECT_EQ(d.stage->score().text, std::to_string(before));  // one tick behind
        }
    }
    EXPECT_EQ(bonuses, c.bonuses);
    // One more tick lets the text catch up with a bonus paid on the last one.
    d.tick();
    EXPECT_EQ(d.v().puntuacion, c.score);
    EXPECT_EQ(d.stage->score().text, std::to_string(c.score));
}

INSTANTIATE_TEST_SUITE_P(Runs, ComboBonus,
                         ::testing::Values(ComboCase{"Fourteen", {14}, 0, 70},
                                           ComboCase{"Fifteen", {15}, 1, 125},
                                           ComboCase{"SixteenDropsOne", {16}, 1, 130},
                                           ComboCase{"ThirtyInOneGapEarnOne", {30}, 1, 200},
                                           ComboCase{"FifteenTwice", {15, 15}, 2, 250},
                                           ComboCase{"FourteenThenOne", {14, 1}, 1, 125}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PenaltyCase {
    const char* name;
    // Each hit gives 5 points and the ten wrong taps then take up to 50: 17 hits make 85, which
    // leaves 35 when the penalty falls due and 15 after it.
    int hitsFirst;
    std::int64_t scoreAtPenalty;
    std::int64_t scoreAfter;
};

class ComboPenalty : public ::testing::TestWithParam<PenaltyCase> {};

// All taps fall between two ticks. With 15 or 17 hits the combo is long enough for a bonus, but
// the first wrong tap clears it before a tick can pay.
TEST_P(ComboPenalty, TenWrongTapsInARowCostTwentyDownToZero) {
    const auto& c = GetParam();
    StageFixture d(fiveLanes(), {{kLaunch, Lane::Verde}});
    d.runToFrame(kFirstOnTarget);
    d.tap(Lane::Verde, c.hitsFirst);
    d.tap(Lane::Rosa, 10);  // idle lane: ten wrong taps, and the combo is broken
    ASSERT_EQ(d.v().puntuacion, c.scoreAtPenalty);
    ASSERT_EQ(d.v().comboNeg, 10);
    d.tick();
    EXPECT_EQ(d.v().puntuacion, c.scoreAfter);
    EXPECT_EQ(d.v().comboNeg, 0);
    EXPECT_EQ(d.stage->movComboNeg().currentFrame(), 2);
    EXPECT_EQ(d.stage->movCombo().currentFrame(), 1);  // the broken combo earned nothing
}

INSTANTIATE_TEST_SUITE_P(Scores, ComboPenalty,
                         ::testing::Values(PenaltyCase{"AtZero", 0, 0, 0},
                                           PenaltyCase{"AtTwenty", 14, 20, 0},
                                           PenaltyCase{"AtTwentyFive", 15, 25, 5},
                                           PenaltyCase{"AtThirtyFive", 17, 35, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

// Wrong taps and misses feed the same comboNeg run, though they differ in what they add to
// cuentaFallos.
TEST(Judgement, MissesCountTowardsThePenaltyToo) {
    // Five unhit notes (one per lane) and five wrong taps make ten in a row.
    NoteChart chart;
    for (int i = 0; i < 5; ++i) chart.push_back({kLaunch, laneAt(i)});
    StageFixture d(fiveLanes(), chart);
    d.runToFrame(kLaunch);
    // At frame 100 the green note has only just launched and is far from its target, so all five
    // taps are wrong; it is still missed later.
    d.tap(Lane::Verde, 5);
    d.runToFrame(kFirstOnBar);
    // The run is still 10 after the tick that counted the misses: that tick checks for the penalty
    // before it judges the notes, so the next one pays it.
    EXPECT_EQ(d.v().comboNeg, 10);
    EXPECT_EQ(d.v().cuentaFallos, 5);  // green wrong taps are not counted, misses are
    d.tick();
    EXPECT_EQ(d.v().comboNeg, 0);
    EXPECT_EQ(d.stage->movComboNeg().currentFrame(), 2);
}

// The relaunch at frame 121 comes before the note goes idle, and idling is what clears the flag.
// The hit from the first pass therefore also covers the second, which crosses the bar from frame
// 138 untapped.
TEST(Judgement, HitNoteRelaunchedKeepsItsFlagAndPassesTheBarWithoutAMiss) {
    StageFixture d(fiveLanes(), {{kLaunch, Lane::Verde}, {kLaunch + 21, Lane::Verde}});
    d.runToFrame(kFirstOnTarget);
    d.tap(Lane::Verde);
    d.runToFrame(kLaunch + 21);
    EXPECT_EQ(d.stage->note(Lane::Verde).currentFrame(), 2);
    EXPECT_EQ(d.stage->note(Lane::Verde).hitFlag, 1);
    d.runToFrame(kLaunch + 21 + 30);
    EXPECT_EQ(d.v().cuentaFallos, 0);
    EXPECT_NEAR(d.v().porcentaje, 0.51, 1e-12);
    EXPECT_EQ(d.stage->note(Lane::Verde).hitFlag, 0);
}

// Relaunched at frame 105, before the target, the note restarts its run. Only the second pass
// reaches the bar, at frame 122, so two launches cost one miss.
TEST(Judgement, NoteRelaunchedBeforeItWasJudgedKeepsFlagZeroAndIsJudgedOnce) {
    StageFixture d(fiveLanes(), {{kLaunch, Lane::Naranja}, {kLaunch + 5, Lane::Naranja}});
    d.runToFrame(kLaunch + 5);
    EXPECT_EQ(d.stage->note(Lane::Naranja).currentFrame(), 2);
    EXPECT_EQ(d.stage->note(Lane::Naranja).hitFlag, 0);
    d.runToFrame(kLaunch + 5 + 30);
    EXPECT_EQ(d.v().cuentaFallos, 1);
    EXPECT_EQ(d.stage->tally()[laneIndex(Lane::Naranja)].misses, 1);
}

// Within a tick the score text is written before the notes are checked for misses, so a miss shows
// one tick late.
TEST(Judgement, ScoreFieldLagsOneTickBehindAMissOfTheTickCheck) {
    StageFixture d(fiveLanes(), {{kLaunch, Lane::Verde}, {kLaunch, Lane::Roja}});
    d.runToFrame(kFirstOnTarget);
    d.tap(Lane::Verde, 2);
    d.tick();
    EXPECT_EQ(d.stage->score().text, "10");  // a tap shows on the next tick
    d.runToFrame(kFirstOnBar);               // the red note is missed during this tick
    // Green was hit and passes freely; red's miss takes 5 from 10.
    EXPECT_EQ(d.v().puntuacion, 5);
    EXPECT_EQ(d.stage->score().text, "10");
    d.tick();
    EXPECT_EQ(d.stage->score().text, "5");
}

struct StarCase {
    const char* name;
    Lane lane;  // the lane tapped 60 times while the green note covers its target
    double scale;
};

class StarBarScale : public ::testing::TestWithParam<StarCase> {};

// Sixty hits give 0.5 + 0.60 = 1.1 and sixty wrong taps 0.5 - 0.60 = -0.1. The bonus or penalty
// the tick also pays changes the score, not the stars.
TEST_P(StarBarScale, HasNoBound) {
    const auto& c = GetParam();
    StageFixture d(fiveLanes(), {{kLaunch, Lane::Verde}});
    d.runToFrame(kFirstOnTarget);
    d.tap(c.lane, 60);
    d.tick();
    EXPECT_NEAR(d.stage->barraEstrellas().scale, c.scale, 1e-9);
    EXPECT_NEAR(d.v().porcentaje, c.scale, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Net60, StarBarScale,
                         ::testing::Values(StarCase{"Hits", Lane::Verde, 1.1},
                                           StarCase{"WrongTaps", Lane::Roja, -0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Judgement, TapsBeforeFrame99DoNothing) {
    StageFixture d(fiveLanes(), {{kLaunch, Lane::Verde}});
    for (int frame : {2, 50, 98}) {
        d.runToFrame(frame);
        for (int i = 0; i < 5; ++i) d.tap(laneAt(i));
        EXPECT_FALSE(d.v().started);
        EXPECT_EQ(d.v().comboNeg, 0);
        EXPECT_EQ(d.stage->bad().currentFrame(), 1);
        // The buttons have no handler yet, so the taps reach nothing and leave no count behind for
        // the start at frame 99.
        EXPECT_TRUE(d.stage->button(Lane::Verde).onTap.size() == 0);
    }
    d.runToFrame(99);
    EXPECT_TRUE(d.v().started);
    EXPECT_DOUBLE_EQ(d.v().porcentaje, 0.5);
    EXPECT_DOUBLE_EQ(d.stage->barraEstrellas().scale, 0.5);
    EXPECT_EQ(d.stage->score().text, "0");  // the first tick check ran in the same tick
    EXPECT_EQ(d.stage->tally()[0].wrongTaps, 0);
}

// Checking both the handler's name and a size of 1 catches a lane bound to another lane's handler
// as well as one bound twice.
TEST(Judgement, StartBindsEachHandlerOnceAndInLaneOrder) {
    StageFixture d(fiveLanes(), {});
    d.runToFrame(99);
    for (int i = 0; i < 5; ++i) {
        const Lane lane = laneAt(i);
        EXPECT_TRUE(d.stage->button(lane).onTap.holds(std::string(laneNames(lane).handler)));
        EXPECT_EQ(d.stage->button(lane).onTap.size(), 1u);
    }
    // The per-tick check is hooked up by the same start.
    EXPECT_TRUE(d.stage->onDisplayTick.holds("fControl"));
}

}  // namespace
}  // namespace gira::testing
