// The whole game plays a level the same way whatever its loop does: the same fingers on the lane
// buttons (pointer events at fixed moments, handed over through the window loop's own dispatch)
// give the same figures at any pass rate, with passes jittered and stalled, for every level; and a
// replay of those taps on a stage alone comes to the same figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/InputDispatch.h"
#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"
#include "rhythm/Lanes.h"
#include "rhythm/LevelHost.h"
#include "rhythm/LevelStage.h"
#include "rhythm/Replay.h"
#include "rhythm/StageDriver.h"
#include "shell/ScriptRunner.h"
#include "support/MadeUpPlay.h"
#include "support/ShellFixture.h"

namespace gira::testing {
namespace {

// A made-up player: most notes tapped up to 100 ms off their target, some forgotten, some tapped
// twice, stray taps on other lanes between them. A tap's moment is its finger's release, the
// moment it is judged, from the stage's creation.
std::vector<TimedTap> humanPlay(const NoteChart& chart, const LevelInfo& l) {
    return madeUpPlay(chart, l.lanes, {777u + static_cast<std::uint32_t>(l.number), 100000, 60000});
}

// How the loop wakes: every `period`, each pass late by up to `jitter`, and every `stallEvery`
// passes one pass held up for `stall` (a busy machine).
struct Loop {
    const char* name;
    TimeUs period;
    TimeUs jitter;
    int stallEvery;  // 0: never
    TimeUs stall;
};

const Loop kLoops[] = {
    {"24Hz", kMicrosPerSecond / 24, 0, 0, 0},
    {"30Hz", kMicrosPerSecond / 30, 0, 0, 0},
    {"60Hz", kMicrosPerSecond / 60, 0, 0, 0},
    {"144Hz", kMicrosPerSecond / 144, 0, 0, 0},
    {"1000Hz", 1000, 0, 0, 0},
    {"7Hz", kMicrosPerSecond / 7, 0, 0, 0},
    {"60Hz-jittered", kMicrosPerSecond / 60, millis(12), 0, 0},
    {"125Hz-jittered-stalls", millis(8), millis(5), 97, millis(400)},
    {"45Hz-long-stalls", kMicrosPerSecond / 45, millis(20), 31, millis(1500)},
};

struct Play {
    std::string dump;  // the whole game's state at the end: screen, profile, controls, stage
    int hits = 0;
    int misses = 0;
    int wrongTaps = 0;
    std::string stage;             // the stage's figures
    std::vector<TimedTap> judged;  // the taps as the game judged them, from the stage's creation
    std::vector<TimedTap> stageJudged;  // as the stage recorded them
    std::string replay;                 // the play's replay text
};

std::string figures(const LevelStage& stage) {
    const StageSnapshot s = stage.snapshot();
    std::string out = std::to_string(s.frame) + " " + std::to_string(s.puntuacion) + " " +
                      std::to_string(s.porcentaje) + " " + std::to_string(s.cuentaFallos) + " " +
                      std::to_string(s.combo) + " " + std::to_string(s.comboNeg);
    for (const auto& lane : stage.tally())
        out += " " + std::to_string(lane.hits) + "/" + std::to_string(lane.misses) + "/" +
               std::to_string(lane.wrongTaps);
    return out;
}

// `inputDelay`: the player's input.offsetMs; every finger's events reach the game that late.
// `handledLate`: each pass first runs everything due by its wake, then hands over the events
// that came since, each carrying its own moment (a busy page: events wait for the next frame),
// on levels given the hold `holdMs`.
Play playLevel(const LevelInfo& l, const Loop& loop, int inputDelayMs = 0, bool handledLate = false,
               int holdMs = 0) {
    Settings settings;
    EXPECT_FALSE(settings.apply("test", "input.offsetMs = " + std::to_string(inputDelayMs)));
    ShellFixture f(nullptr, nullptr, &settings);
    f.rooms.setTapHold(millis(holdMs));
    f.startAsGuest("Ana");
    EXPECT_EQ(f.run(std::string("goto ") + std::string(l.key)), 0);
    const TimeUs origin = f.shell.levelStartTime();
    const NoteChart& chart = f.rooms.chart(l);

    // Each finger comes down 40 ms before it lifts, in the middle of its lane's button.
    std::vector<PlatformEvent> events;
    std::vector<TimedTap> judged;
    std::int64_t pointer = 0;
    for (const TimedTap& finger : humanPlay(chart, l)) {
        const Control* button = f.shell.screen().find(laneNames(finger.lane).button);
        if (button == nullptr) {
            ADD_FAILURE() << "no button for lane " << static_cast<int>(finger.lane);
            return {};
        }
        const float x = button->box.x + button->box.w / 2;
        const float y = button->box.y + button->box.h / 2;
        const TimeUs up = std::max<TimeUs>(origin + finger.at, origin + millis(50));
        const TimeUs late = millis(inputDelayMs);
        events.emplace_back(
            PointerEvent{PointerEvent::Phase::Down, pointer, x, y, up + late - millis(40)});
        events.emplace_back(PointerEvent{PointerEvent::Phase::Up, pointer, x, y, up + late});
        judged.push_back({up - origin, finger.lane});
        ++pointer;
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return std::visit([](const auto& e) { return e.time; }, a) <
               std::visit([](const auto& e) { return e.time; }, b);
    });

    const TimeUs end = origin + tickTime(l.resultsFrame + 24);
    std::uint32_t seed = 99u;
    std::size_t nextEvent = 0;
    TimeUs wake = origin;
    for (int pass = 1; wake < end; ++pass) {
        seed = seed * 1664525u + 1013904223u;
        wake = std::min(end,
                        origin + pass * loop.period +
                            (loop.jitter > 0 ? TimeUs(seed >> 8) % loop.jitter : 0) +
                            (loop.stallEvery > 0 && pass % loop.stallEvery == 0 ? loop.stall : 0));
        wake = std::max(wake, f.scheduler.now());
        if (handledLate) f.scheduler.runUntil(wake);
        while (nextEvent < events.size()) {
            const TimeUs at = std::visit([](const auto& e) { return e.time; }, events[nextEvent]);
            if (at > wake) break;
            dispatchInput(f.scheduler, f.shell, f.rooms, events[nextEvent],
                          std::max(at, f.scheduler.now()));
            ++nextEvent;
        }
        f.scheduler.runUntil(wake);
    }
    f.scheduler.runUntil(end);

    Play play;
    play.dump = dumpJson(f.shell, f.rooms.stageJson());
    play.judged = std::move(judged);
    if (const LevelStage* stage = f.rooms.currentStage()) {
        play.stage = figures(*stage);
        play.stageJudged = stage->judgedTaps();
        play.replay = encodeReplay(replayOf(*stage, chart, f.shell.profile().getItems()));
        for (const auto& lane : stage->tally()) {
            play.hits += lane.hits;
            play.misses += lane.misses;
            play.wrongTaps += lane.wrongTaps;
        }
    }
    return play;
}

class GameDeterminism : public ::testing::TestWithParam<int> {};

TEST_P(GameDeterminism, SameFingersGiveSameFiguresAtEveryLoopRate) {
    const LevelInfo& l = levelTable()[static_cast<std::size_t>(GetParam() - 1)];
    Play reference = playLevel(l, kLoops[0]);
    // The play is a real one: notes hit, notes missed, stray taps, and the results shown.
    EXPECT_GT(reference.hits, 0);
    EXPECT_GT(reference.misses, 0);
    EXPECT_GT(reference.wrongTaps, 0);
    ASSERT_FALSE(reference.stage.empty());
    EXPECT_NE(reference.dump.find("\"frame\":" + std::to_string(l.resultsFrame)), std::string::npos)
        << reference.dump;
    for (const Loop& loop : kLoops) {
        const Play play = playLevel(l, loop);
        EXPECT_EQ(play.dump, reference.dump) << loop.name;
    }
    // A replay of the same taps with no game around the stage (what a server re-simulating the
    // play runs) comes to the figures the game showed.
    QuietLevelHost host;
    ShellFixture charts;
    LevelStage alone(l, charts.rooms.chart(l), host);
    std::stable_sort(reference.judged.begin(), reference.judged.end(),
                     [](const TimedTap& a, const TimedTap& b) { return a.at < b.at; });
    replay(alone, reference.judged, l.resultsFrame + 24);
    EXPECT_EQ(figures(alone), reference.stage);
}

// The player's input delay, through the real dispatch: fingers arriving that late are judged at
// the moments they were made, and the play's replay (what the server re-simulates, with no
// setting of the player's) comes to the figures the game paid.
TEST_P(GameDeterminism, AnInputDelayIsTakenOffEveryTapAndItsReplayAgrees) {
    const LevelInfo& l = levelTable()[static_cast<std::size_t>(GetParam() - 1)];
    ShellFixture charts;
    std::array<NoteChart, kLevelCount> all;
    for (const LevelInfo& each : levelTable()) all[each.number - 1] = charts.rooms.chart(each);
    for (const int ms : {0, 35, 240}) {
        Play play = playLevel(l, kLoops[6], ms);
        std::stable_sort(play.judged.begin(), play.judged.end(),
                         [](const TimedTap& a, const TimedTap& b) { return a.at < b.at; });
        EXPECT_EQ(play.stageJudged, play.judged) << ms << " ms";
        const auto decoded = decodeReplay(play.replay, all);
        ASSERT_TRUE(decoded) << play.replay;
        EXPECT_EQ(decoded->inputDelayMs, ms);
        QuietLevelHost host;
        LevelStage alone(l, charts.rooms.chart(l), host);
        alone.setInputDelay(millis(ms));
        replay(alone, decoded->taps, l.resultsFrame + 24);
        EXPECT_EQ(figures(alone), play.stage) << ms << " ms";
    }
}

// A page that hands fingers over late (at its next frame, up to a stalled one's 290 ms after they
// happened), each finger carrying its own moment: with a hold covering the lateness the game pays
// what the same fingers handed over at once pay, and with no hold it does not.
TEST_P(GameDeterminism, FingersHandedOverLateWithinTheHoldPayAsOnTime) {
    const LevelInfo& l = levelTable()[static_cast<std::size_t>(GetParam() - 1)];
    const Play reference = playLevel(l, kLoops[0]);
    const Loop slowPage{"7Hz-stalls", kMicrosPerSecond / 7, millis(5), 23, millis(140)};
    const Play held = playLevel(l, slowPage, 0, true, 300);
    EXPECT_EQ(held.dump, reference.dump);
    EXPECT_EQ(held.replay, reference.replay);
    EXPECT_NE(playLevel(l, slowPage, 0, true, 0).dump, reference.dump);
}

INSTANTIATE_TEST_SUITE_P(Levels, GameDeterminism, ::testing::Range(1, kLevelCount + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace gira::testing
