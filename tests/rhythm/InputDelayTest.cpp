// The input delay: a tap that reaches the stage the delay after the player made it is judged as
// the same tap made on time, and its play replays to the figures it paid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "levels/ChartRules.h"
#include "rhythm/Replay.h"
#include "rhythm/ReplayCheck.h"
#include "rhythm/StageDriver.h"

namespace gira::testing {
namespace {

// A host whose clock says when each tap arrives, as the game's shell does.
class ArrivalHost final : public QuietLevelHost {
  public:
    std::optional<TimeUs> stageMoment() const override { return arrival; }
    std::optional<TimeUs> arrival;
};

struct Outcome {
    std::string figures;
    std::vector<TimedTap> judged;
    std::optional<PlayFigures> replayed;
};

// How late a tap reaches the stage after its arrival moment (the moment it carries), by tap.
using Lateness = std::function<TimeUs(std::size_t)>;

// Plays `taps` (each at the moment the player made it) arriving `arriveLate` after it, on a stage
// told its input delay is `delay`; the loop wakes 60 times a second. With `delivered`, each tap
// carries its arrival moment but is handled that much later still, on a stage with `hold` (with
// no hold, such taps are judged when handled, and two may fall on one moment: no replay then).
// With `laterHold`, the hold becomes that from the moment `laterFrom` on, mid-play.
Outcome play(const LevelInfo& l, const NoteChart& chart, const std::vector<TimedTap>& taps,
             TimeUs arriveLate, TimeUs delay, const Lateness& delivered = {}, TimeUs hold = 0,
             TimeUs laterHold = 0, TimeUs laterFrom = 0) {
    ArrivalHost host;
    LevelStage stage(l, chart, host);
    stage.setInputDelay(delay);
    stage.setHold(hold);
    Scheduler scheduler;
    StageDriver runner(scheduler, stage, 0);
    runner.tickAlone();
    std::vector<std::pair<TimeUs, std::size_t>> handled;  // (handled at, tap)
    for (std::size_t i = 0; i < taps.size(); ++i) {
        handled.emplace_back(taps[i].at + arriveLate + (delivered ? delivered(i) : 0), i);
    }
    std::stable_sort(handled.begin(), handled.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [when, i] : handled) {
        if (laterHold != 0 && when >= laterFrom) stage.setHold(laterHold);
        runner.runTo(when);
        host.arrival = taps[i].at + arriveLate;
        stage.button(taps[i].lane).onTap.emit();
    }
    runner.runTo(tickTime(resultsTick(l)));
    Outcome out;
    const StageSnapshot s = stage.snapshot();
    out.figures = std::to_string(s.puntuacion) + " " + std::to_string(s.porcentaje) + " " +
                  std::to_string(s.cuentaFallos);
    for (const auto& lane : stage.tally()) {
        out.figures += " " + std::to_string(lane.hits) + "/" + std::to_string(lane.misses) + "/" +
                       std::to_string(lane.wrongTaps);
    }
    out.judged = stage.judgedTaps();
    std::array<NoteChart, kLevelCount> charts;
    for (const LevelInfo& each : levelTable()) charts[each.number - 1] = realChart(each);
    const Replay r = replayOf(stage, chart, host.getItems());
    if (const auto decoded = decodeReplay(encodeReplay(r), charts)) {
        out.replayed = replayFigures(*decoded, chart);
        EXPECT_EQ(decoded->inputDelayMs * kMicrosPerMilli, delay);
    }
    if (stage.results() && (hold != 0 || !delivered)) {
        const PlayFigures paid{stage.results()->score, stage.results()->fans,
                               stage.results()->cash};
        EXPECT_EQ(out.replayed, paid) << "the replay re-simulates to what the play paid";
    }
    return out;
}

// Every note tapped once, up to 60 ms either side of its target (nothing missed, nothing
// stray): a delay changes no figure, only when each tap arrives.
std::vector<TimedTap> cleanPlay(const NoteChart& chart) {
    std::vector<TimedTap> taps;
    std::uint32_t seed = 5;
    for (const Launch& launch : chart) {
        seed = seed * 1664525u + 1013904223u;
        const TimeUs off = static_cast<TimeUs>((seed >> 8) % 120001) - 60000;
        taps.push_back({tickTime(targetTickOfLaunch(launch.frame)) + off, launch.lane});
    }
    std::stable_sort(taps.begin(), taps.end(), [](auto& a, auto& b) { return a.at < b.at; });
    return taps;
}

class InputDelay : public ::testing::TestWithParam<int> {};

// The delay is taken off each tap's arrival exactly: the judged moments are the moments the
// player tapped, and the play's figures are those of the same taps arriving at once.
TEST_P(InputDelay, TapsArrivingItsAmountLateAreJudgedAsIfOnTime) {
    const LevelInfo& l = level(3);
    const NoteChart chart = realChart(l);
    const auto taps = cleanPlay(chart);
    const TimeUs delay = millis(GetParam());
    const Outcome onTime = play(l, chart, taps, 0, 0);
    const Outcome late = play(l, chart, taps, delay, delay);
    EXPECT_EQ(late.judged, taps);
    EXPECT_EQ(late.figures, onTime.figures);
    ASSERT_TRUE(late.replayed);
    EXPECT_EQ(late.replayed, onTime.replayed);
    if (delay > millis(40)) {
        // The same arrivals with no delay set are judged late: the fixture shows the shift.
        EXPECT_NE(play(l, chart, taps, delay, 0).figures, onTime.figures);
    }
}

INSTANTIATE_TEST_SUITE_P(Millis, InputDelay,
                         ::testing::Values(0, 1, 40, 100, 140, 300, kMaxInputDelayMs),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// Misses, stray taps and doubled taps between a tap and its arrival: the live play and its replay
// agree whatever the delay, up to the largest.
TEST(InputDelay, AnyPlayWithADelayReplaysToItsFigures) {
    const LevelInfo& l = level(5);
    const NoteChart chart = realChart(l);
    std::vector<TimedTap> taps;
    std::uint32_t seed = 11;
    for (const Launch& launch : chart) {
        seed = seed * 1664525u + 1013904223u;
        if ((seed >> 8) % 7 == 0) continue;  // forgotten: a miss
        const TimeUs at = tickTime(targetTickOfLaunch(launch.frame)) +
                          static_cast<TimeUs>((seed >> 8) % 200001) - 100000;
        taps.push_back({at, launch.lane});
        if ((seed >> 12) % 5 == 0) taps.push_back({at + 45000, launch.lane});
        if ((seed >> 12) % 5 == 1) taps.push_back({at - 150000, Lane::Verde});
    }
    std::stable_sort(taps.begin(), taps.end(), [](auto& a, auto& b) { return a.at < b.at; });
    for (const int ms : {0, 25, 180, kMaxInputDelayMs}) {
        const Outcome o = play(l, chart, taps, millis(ms), millis(ms));
        EXPECT_TRUE(o.replayed) << ms;
        EXPECT_EQ(o.judged.size(), taps.size()) << ms;
    }
}

// With a delay, autoplay taps when the note it saw a delay ago was on its target: every note is
// hit, and its replay agrees.
TEST(InputDelay, AutoplayHitsEveryNoteWithADelay) {
    const LevelInfo& l = level(2);
    const NoteChart chart = realChart(l);
    for (const int ms : {0, 70, 300}) {
        QuietLevelHost host;
        LevelStage stage(l, chart, host);
        stage.setInputDelay(millis(ms));
        stage.setAutoplay(true);
        while (!stage.results()) stage.tickTree();
        int hits = 0, launches = 0, faults = 0;
        for (const auto& lane : stage.tally()) {
            hits += lane.hits;
            launches += lane.launches;
            faults += lane.misses + lane.wrongTaps;
        }
        EXPECT_EQ(hits, launches) << ms;
        EXPECT_EQ(faults, 0) << ms;
        const Replay r = replayOf(stage, chart, host.getItems());
        EXPECT_EQ(
            replayFigures(r, chart),
            (PlayFigures{stage.results()->score, stage.results()->fans, stage.results()->cash}))
            << ms;
    }
}

// The hold: taps that carry their own moment but reach the stage up to the hold late (a busy
// page's touches) are judged at that moment, and the play pays what the same taps handled on time
// pay, tap for tap and in its replay, with and without an input delay, with misses, stray taps
// and doubled taps among them.
struct HoldCase {
    const char* name;
    int holdMs;
    int delayMs;
    int levelNumber;
    bool clean;
};

class Hold : public ::testing::TestWithParam<HoldCase> {};

std::vector<TimedTap> messyPlay(const NoteChart& chart) {
    std::vector<TimedTap> taps;
    std::uint32_t seed = 23;
    for (const Launch& launch : chart) {
        seed = seed * 1664525u + 1013904223u;
        if ((seed >> 8) % 6 == 0) continue;  // forgotten: a miss
        const TimeUs at = tickTime(targetTickOfLaunch(launch.frame)) +
                          static_cast<TimeUs>((seed >> 8) % 200001) - 100000;
        taps.push_back({at, launch.lane});
        if ((seed >> 12) % 5 == 0) taps.push_back({at + 30000, launch.lane});
        if ((seed >> 12) % 5 == 1) taps.push_back({at - 120000, Lane::Roja});
    }
    std::stable_sort(taps.begin(), taps.end(), [](auto& a, auto& b) { return a.at < b.at; });
    return taps;
}

TEST_P(Hold, TapsDeliveredWithinItPayAsOnTime) {
    const HoldCase& c = GetParam();
    const LevelInfo& l = level(c.levelNumber);
    const NoteChart chart = realChart(l);
    const auto taps = c.clean ? cleanPlay(chart) : messyPlay(chart);
    const TimeUs hold = millis(c.holdMs), delay = millis(c.delayMs);
    // Each tap handled anywhere from at once to the whole hold late, in no order.
    const Lateness within = [hold](std::size_t i) {
        return static_cast<TimeUs>((i * 2654435761u) % static_cast<std::uint64_t>(hold + 1));
    };
    const Outcome onTime = play(l, chart, taps, delay, delay);
    const Outcome held = play(l, chart, taps, delay, delay, within, hold);
    EXPECT_EQ(held.figures, onTime.figures);
    EXPECT_EQ(held.judged, onTime.judged);
    ASSERT_TRUE(held.replayed);
    EXPECT_EQ(held.replayed, onTime.replayed);
    // Without the hold the same deliveries are judged when they are handled: figures change.
    EXPECT_NE(play(l, chart, taps, delay, delay, within, 0).figures, onTime.figures);
    // And the hold alone, taps on time, changes nothing either.
    EXPECT_EQ(play(l, chart, taps, delay, delay, {}, hold).figures, onTime.figures);
}

INSTANTIATE_TEST_SUITE_P(Cases, Hold,
                         ::testing::Values(HoldCase{"clean_120ms", 120, 0, 3, true},
                                           HoldCase{"clean_300ms", 300, 0, 3, true},
                                           HoldCase{"messy_300ms", 300, 0, 5, false},
                                           HoldCase{"messy_300ms_delay_140ms", 300, 140, 5, false},
                                           HoldCase{"messy_50ms_delay_40ms", 50, 40, 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tap handled later than the hold is judged at the hold's edge, not at its moment; the
// stage neither crashes nor judges it twice.
TEST(Hold, ATapLaterThanTheHoldIsJudgedAtItsEdge) {
    const LevelInfo& l = level(3);
    const NoteChart chart = realChart(l);
    const auto taps = cleanPlay(chart);
    const TimeUs hold = millis(100);
    const Outcome late = play(
        l, chart, taps, 0, 0, [](std::size_t) { return millis(400); }, hold);
    ASSERT_EQ(late.judged.size(), taps.size());
    for (std::size_t i = 0; i < taps.size(); ++i) {
        EXPECT_GE(late.judged[i].at, taps[i].at + millis(400) - hold - tickTime(1)) << i;
    }
    ASSERT_TRUE(late.replayed);
}

// Autoplay with a hold (its taps are on time) still hits every note, and misses are decided
// once each when nobody taps.
TEST(Hold, AutoplayAndUntappedPlays) {
    const LevelInfo& l = level(2);
    const NoteChart chart = realChart(l);
    for (const bool autoplay : {true, false}) {
        QuietLevelHost host;
        LevelStage stage(l, chart, host);
        stage.setHold(millis(280));
        stage.setAutoplay(autoplay);
        while (!stage.results()) stage.tickTree();
        for (const auto& lane : stage.tally()) {
            EXPECT_EQ(autoplay ? lane.hits : lane.misses, lane.launches) << autoplay;
            EXPECT_EQ(autoplay ? lane.misses : lane.hits, 0) << autoplay;
        }
        const Replay r = replayOf(stage, chart, host.getItems());
        EXPECT_EQ(
            replayFigures(r, chart),
            (PlayFigures{stage.results()->score, stage.results()->fans, stage.results()->cash}));
    }
}

}  // namespace
}  // namespace gira::testing
