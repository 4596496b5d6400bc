// Replays: a play's judged taps, re-played by the library, give the figures the play's results
// paid, whatever loop rate the play ran at; the text form comes back exactly; hostile text is
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../support/MadeUpPlay.h"
#include "StageFixture.h"
#include "levels/ChartRules.h"
#include "rhythm/Lanes.h"
#include "rhythm/Replay.h"
#include "rhythm/ReplayCheck.h"
#include "rhythm/StageDriver.h"

namespace gira::testing {
namespace {

std::array<NoteChart, kLevelCount> allCharts() {
    std::array<NoteChart, kLevelCount> charts;
    for (const LevelInfo& l : levelTable()) charts[l.number - 1] = realChart(l);
    return charts;
}

const std::array<NoteChart, kLevelCount>& charts() {
    static const auto c = allCharts();
    return c;
}

// A player with every achievement still to earn and guitar 3 (x1.4): the results grant and
// multiply, so the figures depend on the replay's profile facts as well as on the taps.
class FreshPlayerHost final : public QuietLevelHost {
  public:
    Value::List getLogros() const override { return Value::List(9, Value("0")); }
    Value::List getItems() const override { return {"1", "1", "1", "0", "0"}; }
};

PlayFigures figuresOf(const LevelStage& stage) {
    const auto& r = *stage.results();
    return {r.score, r.fans, r.cash};
}

// A made-up play: most notes tapped up to 90 ms off, some forgotten, some doubled, stray taps.
std::vector<TimedTap> handPlay(const NoteChart& chart, const LevelInfo& l, std::uint32_t seed) {
    return madeUpPlay(chart, l.lanes, {seed, 90000, 30000});
}

// A loop that wakes `fps` times a second, hands over the taps that came since (each at its own
// timestamp) and runs the ticks due; the stage records what it judged.
void playAt(LevelStage& stage, const std::vector<TimedTap>& taps, int fps) {
    Scheduler scheduler;
    StageDriver runner(scheduler, stage, 0);
    runner.tickAlone();
    const TimeUs end = tickTime(resultsTick(stage.level()) + 2);
    std::size_t nextTap = 0;
    for (std::int64_t frame = 0;; ++frame) {
        const TimeUs now = frame * kMicrosPerSecond / fps;
        while (nextTap < taps.size() && taps[nextTap].at <= now) {
            runner.tap(taps[nextTap].at, taps[nextTap].lane);
            ++nextTap;
        }
        runner.runTo(now);
        if (now >= end) break;
    }
}

class EveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevel, AutoplayedPlayReplaysToItsFigures) {
    const LevelInfo& l = level(GetParam());
    FreshPlayerHost host;
    LevelStage stage(l, charts()[l.number - 1], host);
    stage.setAutoplay(true);
    while (!stage.results()) stage.tickTree();
    EXPECT_EQ(stage.ticks(), resultsTick(l));

    const Replay replay = replayOf(stage, charts()[l.number - 1], host.getItems());
    EXPECT_EQ(replay.guitar, 3);
    EXPECT_FALSE(replay.granted.empty());
    const std::string text = encodeReplay(replay);
    EXPECT_LE(text.size(), 4096u) << "a few KiB at most";
    const auto decoded = decodeReplay(text, charts());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, replay);
    EXPECT_EQ(replayFigures(*decoded, charts()[l.number - 1]), figuresOf(stage));
}

TEST_P(EveryLevel, HandPlayedPlayReplaysToItsFiguresAtEveryLoopRate) {
    const LevelInfo& l = level(GetParam());
    const NoteChart& chart = charts()[l.number - 1];
    const auto taps = handPlay(chart, l, 777u + static_cast<unsigned>(l.number));
    std::optional<PlayFigures> first;
    for (int fps : {24, 30, 60, 144, 1000, 7}) {
        FreshPlayerHost host;
        LevelStage stage(l, chart, host);
        playAt(stage, taps, fps);
        ASSERT_TRUE(stage.results()) << fps;
        const Replay replay = replayOf(stage, chart, host.getItems());
        const auto decoded = decodeReplay(encodeReplay(replay), charts());
        ASSERT_TRUE(decoded) << fps;
        const auto figures = replayFigures(*decoded, chart);
        EXPECT_EQ(figures, figuresOf(stage)) << fps << " fps";
        if (!first) first = figures;
        EXPECT_EQ(figures, first) << fps << " fps";
    }
    ASSERT_TRUE(first);
    EXPECT_GT(first->score, 0);
}

// The figures of each level's hand play, fixed: every build type (debug, sanitizers, release) and
// every machine must replay the same taps to these same numbers.
struct PinnedCase {
    int level;
    PlayFigures figures;
};

class Pinned : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(Pinned, HandPlayGivesTheSameFiguresInEveryBuild) {
    const LevelInfo& l = level(GetParam().level);
    const NoteChart& chart = charts()[l.number - 1];
    Replay replay{std::string(l.key), chartDigest(chart), 3, {}, {}};
    replay.taps = handPlay(chart, l, 777u + static_cast<unsigned>(l.number));
    EXPECT_EQ(replayFigures(replay, chart), GetParam().figures);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Pinned,
    ::testing::Values(PinnedCase{1, {532, 116, 100}}, PinnedCase{2, {532, 116, 100}},
                      PinnedCase{3, {749, 157, 150}}, PinnedCase{4, {1029, 176, 150}},
                      PinnedCase{5, {1568, 244, 250}}, PinnedCase{6, {1575, 255, 250}},
                      PinnedCase{7, {1533, 238, 400}}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(1, kLevelCount + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// Taps exactly at tick moments and one microsecond either side: the integer judgement and the
// replay agree where the float drawing would be closest to its edges.
TEST(Replay, TapsOnAndBesideTickMomentsReplayExactly) {
    const LevelInfo& l = level(1);
    const NoteChart& chart = charts()[0];
    std::vector<TimedTap> taps;
    for (const Launch& launch : chart) {
        const TimeUs t = tickTime(targetTickOfLaunch(launch.frame) - 2 + launch.frame % 5);
        taps.push_back({t + (launch.frame % 3) - 1, launch.lane});
    }
    std::stable_sort(taps.begin(), taps.end(), [](auto& a, auto& b) { return a.at < b.at; });
    FreshPlayerHost host;
    LevelStage stage(l, chart, host);
    playAt(stage, taps, 60);
    const Replay replay = replayOf(stage, chart, host.getItems());
    EXPECT_EQ(replay.taps, taps);
    EXPECT_EQ(replayFigures(replay, chart), figuresOf(stage));
}

TEST(Replay, ClaimedAwardThePlayDidNotEarnIsRefused) {
    const LevelInfo& l = level(3);
    const NoteChart& chart = charts()[2];
    Replay replay{std::string(l.key), chartDigest(chart), 1, {}, {}};
    const auto honest = replayFigures(replay, chart);
    ASSERT_TRUE(honest);   // no taps: all misses, nothing granted
    replay.granted = {5};  // level 3's flawless play
    EXPECT_FALSE(replayFigures(replay, chart));
}

// Hostile texts, each made from a good replay's text by one change.
struct HostileCase {
    const char* name;
    std::string (*make)(const std::string& good, const Replay& r);
};

std::string withTaps(const Replay& r, std::vector<TimedTap> taps) {
    Replay copy = r;
    copy.taps = std::move(taps);
    return encodeReplay(copy);
}

const HostileCase kHostile[] = {
    {"Empty", [](const std::string&, const Replay&) { return std::string(); }},
    {"Truncated", [](const std::string& g, const Replay&) { return g.substr(0, g.size() - 3); }},
    {"CutInHeader", [](const std::string& g, const Replay&) { return g.substr(0, 12); }},
    {"TrailingText", [](const std::string& g, const Replay&) { return g + "x"; }},
    {"Oversized",
     [](const std::string& g, const Replay&) { return g + std::string(kMaxReplayChars, 'A'); }},
    {"UnknownVersion", [](const std::string& g, const Replay&) { return "3" + g.substr(1); }},
    // The delayed form: its delay field missing, zero (that play is the first form), too large.
    {"DelayedWithoutItsDelay",
     [](const std::string& g, const Replay&) { return "2" + g.substr(1); }},
    {"DelayOfZero",
     [](const std::string&, const Replay& r) {
         std::string t = encodeReplay(r);
         const std::string count = "." + std::to_string(r.taps.size()) + ".";
         t.replace(t.find(count), count.size(), ".0" + count);
         return "2" + t.substr(1);
     }},
    {"DelayTooLarge",
     [](const std::string&, const Replay& r) {
         Replay copy = r;
         copy.inputDelayMs = kMaxInputDelayMs + 1;
         return encodeReplay(copy);
     }},
    {"DelayedArrivalPastTheEnd",
     [](const std::string&, const Replay& r) {
         Replay copy = r;
         copy.inputDelayMs = 100;
         copy.taps.push_back({tickTime(resultsTick(level(1))) - millis(100), Lane::Verde});
         return encodeReplay(copy);
     }},
    {"UnknownLevel",
     [](const std::string& g, const Replay& r) {
         std::string t = g;
         t.replace(2, r.level.size(), "lvl9_9");
         return t;
     }},
    {"AnotherLevelsChart",
     [](const std::string&, const Replay& r) {
         Replay copy = r;
         copy.chartDigest = chartDigest(realChart(level(2)));
         return encodeReplay(copy);
     }},
    {"NoSuchGuitar",
     [](const std::string&, const Replay& r) {
         Replay copy = r;
         copy.guitar = 6;
         return encodeReplay(copy);
     }},
    {"AwardTwice",
     [](const std::string&, const Replay& r) {
         Replay copy = r;
         copy.granted = {3, 3};
         return encodeReplay(copy);
     }},
    {"OutOfOrder",
     [](const std::string&, const Replay& r) {
         auto taps = r.taps;
         std::swap(taps[3], taps[4]);
         std::string t = withTaps(r, taps);
         return t;
     }},
    {"DuplicateMoment",
     [](const std::string&, const Replay& r) {
         auto taps = r.taps;
         taps.insert(taps.begin() + 5, taps[5]);
         return withTaps(r, taps);
     }},
    {"TooManyTaps",
     [](const std::string&, const Replay& r) {
         std::vector<TimedTap> taps;
         for (std::size_t i = 0; i <= maxReplayTaps(level(1)); ++i) {
             taps.push_back({tickTime(100) + static_cast<TimeUs>(i) * 100, Lane::Verde});
         }
         return withTaps(r, taps);
     }},
    {"PastTheEnd",
     [](const std::string&, const Replay& r) {
         auto taps = r.taps;
         taps.push_back({tickTime(resultsTick(level(1))), Lane::Verde});
         return withTaps(r, taps);
     }},
    {"BeforeTheJudgement",
     [](const std::string&, const Replay& r) {
         auto taps = r.taps;
         taps.insert(taps.begin(), {tickTime(judgementStartTick()) - 1, Lane::Verde});
         return withTaps(r, taps);
     }},
    {"LaneTheLevelLacks",
     [](const std::string&, const Replay& r) {
         auto taps = r.taps;
         taps[2].lane = Lane::Azul;  // level 1 has three lanes
         return withTaps(r, taps);
     }},
    {"CountTooHigh",
     [](const std::string& g, const Replay& r) {
         std::string t = g;
         const std::string count = "." + std::to_string(r.taps.size()) + ".";
         t.replace(t.find(count), count.size(), "." + std::to_string(r.taps.size() + 1) + ".");
         return t;
     }},
    {"HugeMomentStep", [](const std::string& g,
                          const Replay&) { return g.substr(0, g.size() - 1) + "Azzzzzzzzzzzz."; }},
    {"StrayCharacter",
     [](const std::string& g, const Replay&) {
         std::string t = g;
         t[t.size() - 2] = '%';
         return t;
     }},
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, IsRefused) {
    const LevelInfo& l = level(1);
    FreshPlayerHost host;
    LevelStage stage(l, charts()[0], host);
    stage.setAutoplay(true);
    while (!stage.results()) stage.tickTree();
    const Replay good = replayOf(stage, charts()[0], host.getItems());
    const std::string goodText = encodeReplay(good);
    ASSERT_TRUE(decodeReplay(goodText, charts()));
    EXPECT_FALSE(decodeReplay(GetParam().make(goodText, good), charts()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Hostile, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gira::testing
