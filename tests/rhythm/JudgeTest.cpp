// The judge on its own: offsets that judge alike on every level, the live form (ticks and taps as
// they come, with a hold) agreeing with the batch form, full marks that read full, and the rules
// on small charts.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "StageFixture.h"
#include "levels/ChartRules.h"
#include "rhythm/Judge.h"
#include "rhythm/Lanes.h"
#include "rhythm/Replay.h"

namespace gira::testing {
namespace {

std::uint32_t next(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// Every note tapped at its centre, as a perfect player taps: once per note that can still be
// judged, from the plan itself (a note relaunched before it reaches its target is not tapped).
std::vector<TimedTap> perfectTaps(const LevelPlan& plan) {
    std::vector<TimedTap> taps;
    for (int lane = 0; lane < plan.lanes(); ++lane) {
        for (const NoteRun& run : plan.runs(lane)) {
            if (!run.reachesTarget) continue;
            const TimeUs centre = tickTime(LevelPlan::centredTick(run));
            // A run cut short before its centre is tapped while it still lies over the target.
            TimeUs at = centre;
            if (run.end <= LevelPlan::centredTick(run)) at = tickTime(run.end) - 1;
            taps.push_back({at, static_cast<Lane>(lane)});
        }
    }
    std::stable_sort(taps.begin(), taps.end(), [](auto& a, auto& b) { return a.at < b.at; });
    return taps;
}

// A messy play: most notes tapped somewhere near, some forgotten, some doubled, stray taps.
std::vector<TimedTap> messyTaps(const LevelInfo& l, const NoteChart& chart, std::uint32_t seed) {
    std::vector<TimedTap> taps;
    for (const Launch& launch : chart) {
        if (!levelHasLane(l, launch.lane)) continue;
        const std::uint32_t r = next(seed);
        if (r % 5 == 0) continue;
        const TimeUs at = tickTime(targetTickOfLaunch(launch.frame)) +
                          static_cast<TimeUs>(next(seed) % 240001) - 120000;
        taps.push_back({at, launch.lane});
        if (r % 7 == 1) taps.push_back({at + millis(35), launch.lane});
        if (r % 7 == 2)
            taps.push_back({at - millis(200), laneAt(static_cast<int>(r / 7 % l.lanes))});
    }
    std::stable_sort(taps.begin(), taps.end(), [](auto& a, auto& b) { return a.at < b.at; });
    return taps;
}

std::string summary(const JudgedPlay& p) {
    std::string out = std::to_string(p.pay.score) + " " + std::to_string(p.pay.fans) + " " +
                      std::to_string(p.figures.cuentaFallos) + " " +
                      std::to_string(p.figures.starHundredths);
    for (const LaneFigures& f : p.lanes) {
        out += " " + std::to_string(f.hits) + "/" + std::to_string(f.misses) + "/" +
               std::to_string(f.wrongTaps) + "/" + std::to_string(f.notes);
    }
    out += " events";
    for (const JudgeEvent& e : p.events) out += " " + eventName(e.kind) + std::to_string(e.tick);
    return out;
}

const PlayerFacts kFacts{2, (1u << kAchievementCount) - 1};

// What a live judge came to, as judgePlay hands it out.
JudgedPlay figuresOf(const Judge& live, const LevelInfo& l) {
    JudgedPlay p;
    p.figures = live.figures();
    p.lanes = live.lanes();
    p.pay = payOf(l, p.figures, kFacts);
    p.events = live.events();
    return p;
}

std::string planText(const LevelPlan& plan) {
    std::string out;
    for (int lane = 0; lane < plan.lanes(); ++lane) {
        out += "lane" + std::to_string(lane);
        for (const NoteRun& r : plan.runs(lane)) {
            out += " " + std::to_string(r.launch) + "-" + std::to_string(r.end) +
                   (r.returnsIdle ? "i" : "") + "f" + std::to_string(r.failTick) +
                   (r.reachesTarget ? "t" : "");
        }
        out += "\n";
    }
    for (const LevelPlan::Mark& m : plan.marks()) {
        out += std::to_string(m.tick) + (m.idle ? "i" : "f") + std::to_string(m.lane) + "." +
               std::to_string(m.run) + " ";
    }
    return out;
}

class JudgeOnEveryLevel : public ::testing::TestWithParam<int> {};

// Taps X ms late with the delay set to X judge exactly as the same taps on time with none, on
// every level, relaunched notes included.
TEST_P(JudgeOnEveryLevel, AnOffsetJudgesAsTheSameTapsOnTime) {
    const LevelInfo& l = level(GetParam());
    const NoteChart chart = realChart(l);
    const LevelPlan plan(l, chart);
    for (const auto& taps : {perfectTaps(plan), messyTaps(l, chart, 40u + l.number)}) {
        const std::string onTime = summary(judgePlay(plan, taps, 0, kFacts, true));
        for (const int ms : {0, 1, 37, 100, 250, kMaxInputDelayMs}) {
            // The play as the stage meets it live: each tap reaching it the delay late.
            Judge live(plan, millis(ms));
            std::size_t k = 0;
            for (std::int64_t n = 0; !live.over(); ++n) {
                live.tick(n);
                while (k < taps.size() && taps[k].at + millis(ms) < tickTime(n + 1)) {
                    live.tap(taps[k].lane, taps[k].at + millis(ms));
                    ++k;
                }
            }
            EXPECT_EQ(summary(figuresOf(live, l)), onTime) << ms << " ms";
            EXPECT_EQ(summary(judgePlay(plan, live.judgedTaps(), millis(ms), kFacts, true)), onTime)
                << "its replay, " << ms << " ms";
        }
    }
}

// A perfect play reads n/n on every lane: every note that came into play was hit, none missed.
TEST_P(JudgeOnEveryLevel, APerfectPlayReadsFullOnEveryLane) {
    const LevelInfo& l = level(GetParam());
    const NoteChart chart = realChart(l);
    const LevelPlan plan(l, chart);
    const JudgedPlay p = judgePlay(plan, perfectTaps(plan), 0, kFacts);
    for (int lane = 0; lane < l.lanes; ++lane) {
        const LaneFigures& f = p.lanes[lane];
        EXPECT_GT(f.notes, 0) << laneWord(laneAt(lane));
        EXPECT_EQ(f.hits, f.notes) << laneWord(laneAt(lane));
        EXPECT_EQ(f.misses, 0) << laneWord(laneAt(lane));
        EXPECT_LE(f.notes, f.launches) << laneWord(laneAt(lane));
    }
    EXPECT_EQ(p.figures.cuentaFallos, 0);
}

// The stage's own autoplay is a perfect play too.
TEST_P(JudgeOnEveryLevel, TheAutoplayReadsFullOnEveryLane) {
    const LevelInfo& l = level(GetParam());
    const NoteChart chart = realChart(l);
    QuietLevelHost host;
    LevelStage stage(l, chart, host);
    stage.setAutoplay(true);
    while (!stage.results()) stage.tickTree();
    for (int lane = 0; lane < l.lanes; ++lane) {
        const LaneCounters& t = stage.tally()[lane];
        EXPECT_EQ(t.hits, t.notes) << laneWord(laneAt(lane));
        EXPECT_GT(t.notes, 0) << laneWord(laneAt(lane));
        EXPECT_EQ(t.misses, 0) << laneWord(laneAt(lane));
        // What the results picture shows: hits out of notes.
        std::istringstream in(stage.laneStats(laneAt(lane)).caption);
        int hits = -1, misses = -1, wrong = -1, notes = -1;
        in >> hits >> misses >> wrong >> notes;
        EXPECT_EQ(hits, notes) << laneWord(laneAt(lane));
    }
}

// Live, taps that reach the judge up to the hold late (stamped with their moments) pay what
// the same taps on time pay, and the events come in the same order.
TEST_P(JudgeOnEveryLevel, TapsLateWithinTheHoldPayAsOnTime) {
    const LevelInfo& l = level(GetParam());
    const NoteChart chart = realChart(l);
    const LevelPlan plan(l, chart);
    const auto taps = messyTaps(l, chart, 70u + l.number);
    const TimeUs delay = millis(60);
    const std::string onTime = summary(judgePlay(plan, taps, delay, kFacts, true));
    for (const int holdMs : {20, 90, 300}) {
        const TimeUs hold = millis(holdMs);
        Judge live(plan, delay, hold);
        // Each tap delivered somewhere between on time and the hold late, in the order delivered.
        std::uint32_t seed = 3;
        std::vector<std::pair<TimeUs, TimedTap>> deliveries;
        for (const TimedTap& t : taps) {
            const TimeUs late =
                static_cast<TimeUs>(next(seed) % static_cast<std::uint32_t>(hold + 1));
            deliveries.push_back({t.at + delay + late, t});
        }
        std::stable_sort(deliveries.begin(), deliveries.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        std::size_t k = 0;
        for (std::int64_t n = 0; !live.over(); ++n) {
            live.tick(n);
            while (k < deliveries.size() && deliveries[k].first < tickTime(n + 1)) {
                const auto v = live.tap(deliveries[k].second.lane, deliveries[k].second.at + delay);
                if (v) {
                    EXPECT_EQ(v->judged.at, deliveries[k].second.at);
                }
                ++k;
            }
        }
        EXPECT_EQ(summary(figuresOf(live, l)), onTime) << holdMs << " ms hold";
    }
}

// The plan does not depend on the order the chart lists its launches in; its marks come by tick,
// in a tick the returns to idle before the fail bars, each kind lane by lane, and every run that
// reaches the fail bar or returns to idle has its mark.
TEST_P(JudgeOnEveryLevel, ThePlanIsTheSameForTheChartInAnyOrder) {
    const LevelInfo& l = level(GetParam());
    const NoteChart chart = realChart(l);
    const LevelPlan plan(l, chart);
    EXPECT_EQ(planText(LevelPlan(l, NoteChart(chart.rbegin(), chart.rend()))), planText(plan));
    const auto& marks = plan.marks();
    const auto order = [](const LevelPlan::Mark& m) { return std::tuple(m.tick, !m.idle, m.lane); };
    for (std::size_t i = 1; i < marks.size(); ++i)
        EXPECT_LT(order(marks[i - 1]), order(marks[i])) << "mark " << i;
    std::size_t marked = 0;
    for (int lane = 0; lane < l.lanes; ++lane) {
        for (const NoteRun& r : plan.runs(lane))
            marked += (r.failTick >= 0 ? 1 : 0) + (r.returnsIdle ? 1 : 0);
    }
    EXPECT_EQ(marks.size(), marked);
}

INSTANTIATE_TEST_SUITE_P(Levels, JudgeOnEveryLevel, ::testing::Range(1, kLevelCount + 1),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

// The rules on a made-up chart of level 1 (three lanes), one case a row.
struct RuleCase {
    const char* name;
    NoteChart chart;
    std::vector<std::pair<int, Lane>> taps;  // (tick, lane): a tap at the tick's start
    std::string lanes;                       // per lane hits/misses/wrong/notes
    int cuentaFallos;
    std::int64_t puntuacion;
};

std::string laneText(const LaneFiguresTable& t, int lanes) {
    std::string out;
    for (int i = 0; i < lanes; ++i) {
        out += (i > 0 ? " " : "") + std::to_string(t[i].hits) + "/" + std::to_string(t[i].misses) +
               "/" + std::to_string(t[i].wrongTaps) + "/" + std::to_string(t[i].notes);
    }
    return out;
}

// A note launched on tick T (frame T + 1) is centred on T + 12 and at the fail bar on T + 17.
const RuleCase kRules[] = {
    {"hitAtTheCentre", {{200, Lane::Verde}}, {{211, Lane::Verde}}, "1/0/0/1 0/0/0/0 0/0/0/0", 0, 5},
    {"untouchedIsOneMiss", {{200, Lane::Roja}}, {}, "0/0/0/0 0/1/0/1 0/0/0/0", 1, 0},
    {"threeTapsThreeHits",
     {{200, Lane::Verde}},
     {{210, Lane::Verde}, {211, Lane::Verde}, {212, Lane::Verde}},
     "3/0/0/1 0/0/0/0 0/0/0/0",
     0,
     15},
    {"wrongTapOnGreenIsNotAFallo", {}, {{150, Lane::Verde}}, "0/0/1/0 0/0/0/0 0/0/0/0", 0, 0},
    {"wrongTapOnPinkIsAFallo", {}, {{150, Lane::Rosa}}, "0/0/0/0 0/0/0/0 0/0/1/0", 1, 0},
    // Relaunched before it reaches its target: the first run is out of play; the second is hit.
    {"relaunchBeforeTheTarget",
     {{200, Lane::Verde}, {205, Lane::Verde}},
     {{216, Lane::Verde}},
     "1/0/0/1 0/0/0/0 0/0/0/0",
     0,
     5},
    // Hit, then relaunched before it returns to idle: the flag stands, the new run passes the
    // fail bar without a miss and is not a note of the play.
    {"hitThenRelaunchedKeepsItsFlag",
     {{200, Lane::Verde}, {221, Lane::Verde}},
     {{211, Lane::Verde}},
     "1/0/0/1 0/0/0/0 0/0/0/0",
     0,
     5},
    // Relaunched unhit while over its target: judged as usual, once missed.
    {"relaunchedUnhitIsJudgedAsUsual",
     {{200, Lane::Rosa}, {212, Lane::Rosa}},
     {},
     "0/0/0/0 0/0/0/0 0/1/0/1",
     1,
     0},
    // Ten wrong taps then a hit: the penalty (at 20 or less) leaves 0; the hit adds 5.
    {"penaltyFloorsTheScore",
     {{300, Lane::Verde}},
     {{150, Lane::Verde},
      {150, Lane::Verde},
      {150, Lane::Verde},
      {150, Lane::Verde},
      {150, Lane::Verde},
      {150, Lane::Verde},
      {150, Lane::Verde},
      {150, Lane::Verde},
      {150, Lane::Verde},
      {150, Lane::Verde},
      {311, Lane::Verde}},
     "1/0/10/1 0/0/0/0 0/0/0/0",
     0,
     5},
};

class JudgeRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(JudgeRules, JudgeAsTheRulesSay) {
    const RuleCase& c = GetParam();
    const LevelPlan plan(level(1), c.chart);
    std::vector<TimedTap> taps;
    for (const auto& [tick, lane] : c.taps) taps.push_back({tickTime(tick), lane});
    const JudgedPlay p = judgePlay(plan, taps, 0, kFacts);
    EXPECT_EQ(laneText(p.lanes, 3), c.lanes);
    EXPECT_EQ(p.figures.cuentaFallos, c.cuentaFallos);
    EXPECT_EQ(p.figures.puntuacion, c.puntuacion);
}

INSTANTIATE_TEST_SUITE_P(Chart, JudgeRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// A tap before the judgement starts, or once the play is over, is not judged.
TEST(Judge, TapsOutsideTheJudgementAreNotJudged) {
    const LevelPlan plan(level(1), {{200, Lane::Verde}});
    Judge judge(plan);
    judge.tick(50);
    EXPECT_FALSE(judge.tap(Lane::Verde, tickTime(50)));
    judge.tick(plan.startTick());
    EXPECT_TRUE(judge.tap(Lane::Verde, tickTime(plan.startTick())));
    EXPECT_FALSE(judge.tap(Lane::Azul, tickTime(plan.startTick())));  // the level lacks it
    judge.tick(plan.resultsTick());
    EXPECT_TRUE(judge.over());
    EXPECT_FALSE(judge.tap(Lane::Verde, tickTime(plan.resultsTick())));
    EXPECT_EQ(judge.judgedTaps().size(), 1u);
}

}  // namespace
}  // namespace gira::testing
