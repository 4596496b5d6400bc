// The judge against the stage that decided on its boxes: a table of plays on every level (the
// autoplay, random taps anywhere, taps early and late around each note, forgotten notes, stray
// and doubled taps, input delays), each judged both ways, every figure, tally, timing error and
// event compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "levels/ChartRules.h"
#include "rhythm/Judge.h"
#include "rhythm/Lanes.h"
#include "rhythm/Replay.h"
#include "rhythm/StageDriver.h"

namespace gira::testing {
namespace {

// What a play came to, in one comparable text per part.
struct Verdicts {
    std::string figures;
    std::string lanes;
    std::string errors;
    std::string events;
    std::string taps;
    std::string pay;
};

std::string eventText(JudgeEvent::Kind kind, Lane lane, std::int64_t tick) {
    std::string out = eventName(kind) + "@" + std::to_string(tick);
    if (kind != JudgeEvent::Kind::ComboBonus && kind != JudgeEvent::Kind::ComboPenalty) {
        out += ":" + std::string(laneWord(lane));
    }
    return out + " ";
}

class Recorder final : public StageEvents {
  public:
    explicit Recorder(const LevelStage*& stage) : stage_(stage) {}
    void onHit(Lane l) override { add(JudgeEvent::Kind::Hit, l); }
    void onWrongTap(Lane l) override { add(JudgeEvent::Kind::WrongTap, l); }
    void onMiss(Lane l) override { add(JudgeEvent::Kind::Miss, l); }
    void onComboBonus() override { add(JudgeEvent::Kind::ComboBonus, Lane::Verde); }
    void onComboPenalty() override { add(JudgeEvent::Kind::ComboPenalty, Lane::Verde); }
    std::string text;

  private:
    void add(JudgeEvent::Kind kind, Lane lane) { text += eventText(kind, lane, stage_->ticks()); }
    const LevelStage*& stage_;
};

// A profile with nothing held and the third guitar owned; its clock says when a tap arrives.
class OpenHost final : public QuietLevelHost {
  public:
    std::optional<TimeUs> stageMoment() const override { return arrival; }
    std::optional<TimeUs> arrival;
    Value::List getLogros() const override { return Value::List(kAchievementCount, Value("0")); }
    Value::List getItems() const override {
        Value::List items(kGuitarCount, Value("0"));
        items[0] = Value("1");
        items[2] = Value("1");
        return items;
    }
};
const PlayerFacts kOpenFacts{3, (1u << kAchievementCount) - 1};

std::string lanesText(const std::array<int, kLaneCount>& hits,
                      const std::array<int, kLaneCount>& misses,
                      const std::array<int, kLaneCount>& wrong,
                      const std::array<int, kLaneCount>& launches, int laneCount) {
    std::string out;
    for (int i = 0; i < laneCount; ++i) {
        out += std::to_string(hits[i]) + "/" + std::to_string(misses[i]) + "/" +
               std::to_string(wrong[i]) + "/" + std::to_string(launches[i]) + " ";
    }
    return out;
}

std::string errorsText(const HitErrors& errors) {
    std::string out;
    for (const auto& lane : errors) {
        for (TimeUs e : lane) out += std::to_string(e) + " ";
        out += "| ";
    }
    return out;
}

std::string tapsText(const std::vector<TimedTap>& taps) {
    std::string out;
    for (const TimedTap& t : taps)
        out += std::to_string(t.at) + std::string(laneWord(t.lane).substr(0, 2)) + " ";
    return out;
}

// The stage judging the taps (each reaching it the delay after its moment), or with autoplay.
Verdicts stageVerdicts(const LevelInfo& l, const NoteChart& chart,
                       const std::vector<TimedTap>& taps, TimeUs delay, bool autoplay,
                       std::vector<TimedTap>* judged = nullptr, TimeUs hold = 0) {
    OpenHost host;
    const LevelStage* seen = nullptr;
    Recorder recorder(seen);
    LevelStage stage(l, chart, host, &recorder);
    seen = &stage;
    stage.setInputDelay(delay);
    stage.setHold(hold);
    if (autoplay) {
        stage.setAutoplay(true);
        while (!stage.results()) stage.tickTree();
    } else if (hold > 0) {
        Scheduler scheduler;
        StageDriver runner(scheduler, stage, 0);
        runner.tickAlone();
        std::vector<std::pair<TimeUs, std::size_t>> handled;
        std::uint32_t seed = 7;
        for (std::size_t i = 0; i < taps.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            handled.emplace_back(
                taps[i].at + delay + (seed >> 8) % static_cast<std::uint32_t>(hold), i);
        }
        std::stable_sort(handled.begin(), handled.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [when, i] : handled) {
            runner.runTo(when);
            host.arrival = taps[i].at + delay;
            stage.button(taps[i].lane).onTap.emit();
        }
        runner.runTo(tickTime(resultsTick(l)));
    } else {
        replay(stage, taps, resultsTick(l));
    }
    Verdicts v;
    const JudgementValues& values = stage.values();
    EXPECT_TRUE(stage.results());
    if (!stage.results()) return v;
    // After the results the score shown is the multiplied one; the judgement's own is in the pay.
    v.figures = std::to_string(std::llround(values.porcentaje * 100)) + " " +
                std::to_string(values.cuentaFallos) + " " + std::to_string(values.combo) + " " +
                std::to_string(values.comboNeg);
    std::array<int, kLaneCount> hits{}, misses{}, wrong{}, launches{};
    for (int i = 0; i < kLaneCount; ++i) {
        hits[i] = stage.tally()[i].hits;
        misses[i] = stage.tally()[i].misses;
        wrong[i] = stage.tally()[i].wrongTaps;
        launches[i] = stage.tally()[i].launches;
    }
    v.lanes = lanesText(hits, misses, wrong, launches, l.lanes);
    v.errors = errorsText(stage.hitErrors());
    v.events = recorder.text;
    v.taps = tapsText(stage.judgedTaps());
    const LevelResult& r = *stage.results();
    v.pay = std::to_string(r.score) + " " + std::to_string(r.fans) + " " + std::to_string(r.cash);
    for (int n : r.granted) v.pay += " #" + std::to_string(n);
    if (judged != nullptr) *judged = stage.judgedTaps();
    return v;
}

Verdicts judgeVerdicts(const LevelInfo& l, const NoteChart& chart,
                       const std::vector<TimedTap>& taps, TimeUs delay) {
    const LevelPlan plan(l, chart);
    const JudgedPlay p = judgePlay(plan, taps, delay, kOpenFacts, true);
    Verdicts v;
    v.figures = std::to_string(p.figures.starHundredths) + " " +
                std::to_string(p.figures.cuentaFallos) + " " + std::to_string(p.figures.combo) +
                " " + std::to_string(p.figures.comboNeg);
    std::array<int, kLaneCount> hits{}, misses{}, wrong{}, launches{};
    for (int i = 0; i < kLaneCount; ++i) {
        hits[i] = p.lanes[i].hits;
        misses[i] = p.lanes[i].misses;
        wrong[i] = p.lanes[i].wrongTaps;
        launches[i] = p.lanes[i].launches;
    }
    v.lanes = lanesText(hits, misses, wrong, launches, l.lanes);
    v.errors = errorsText(p.errors);
    for (const JudgeEvent& e : p.events) v.events += eventText(e.kind, e.lane, e.tick);
    Judge judge(plan, delay);
    judge.feed(taps);
    v.taps = tapsText(judge.judgedTaps());
    v.pay = std::to_string(p.pay.score) + " " + std::to_string(p.pay.fans) + " " +
            std::to_string(p.pay.cash);
    for (int n : p.pay.granted) v.pay += " #" + std::to_string(n);
    return v;
}

std::uint32_t next(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

void byMoment(std::vector<TimedTap>& taps) {
    std::stable_sort(taps.begin(), taps.end(), [](auto& a, auto& b) { return a.at < b.at; });
}

// Taps anywhere in the song, on any of the level's lanes (mostly wrong taps).
std::vector<TimedTap> randomTaps(const LevelInfo& l, std::uint32_t seed) {
    std::vector<TimedTap> taps;
    const TimeUs from = tickTime(judgementStartTick()) + millis(600);
    const TimeUs to = tickTime(resultsTick(l)) - millis(600);
    for (int k = 0; k < 400; ++k) {
        const TimeUs at =
            from + static_cast<TimeUs>(next(seed) % static_cast<std::uint32_t>(to - from));
        taps.push_back(
            {at, laneAt(static_cast<int>(next(seed) % static_cast<std::uint32_t>(l.lanes)))});
    }
    byMoment(taps);
    return taps;
}

// Each note tapped up to `spreadMs` either side of its centre; some forgotten, some doubled,
// some with a stray tap on another lane.
std::vector<TimedTap> aroundNotes(const LevelInfo& l, const NoteChart& chart, std::uint32_t seed,
                                  int spreadMs, int forgetOneIn) {
    std::vector<TimedTap> taps;
    for (const Launch& launch : chart) {
        if (!levelHasLane(l, launch.lane)) continue;
        const std::uint32_t r = next(seed);
        if (forgetOneIn > 0 && r % static_cast<std::uint32_t>(forgetOneIn) == 0) continue;
        const TimeUs at =
            tickTime(targetTickOfLaunch(launch.frame)) +
            static_cast<TimeUs>(next(seed) % static_cast<std::uint32_t>(2 * spreadMs * 1000 + 1)) -
            millis(spreadMs);
        taps.push_back({at, launch.lane});
        if (r % 9 == 1) taps.push_back({at + millis(30), launch.lane});
        if (r % 9 == 2)
            taps.push_back({at - millis(120), laneAt(static_cast<int>(r / 9 % l.lanes))});
    }
    byMoment(taps);
    return taps;
}

// The plays of the table: a name and how its taps are made.
struct PlayCase {
    const char* name;
    int kind;  // 0 autoplay, 1 random taps, 2 close around the notes, 3 wide and forgetful
    int delayMs;
    int holdMs;  // the stage's hold, its taps handled up to it late
};
const PlayCase kPlays[] = {
    {"autoplay", 0, 0, 0},       {"random", 1, 0, 0},        {"close", 2, 0, 0},
    {"wide", 3, 0, 0},           {"closeDelayed", 2, 70, 0}, {"wideDelayed", 3, 230, 0},
    {"randomDelayed", 1, 45, 0}, {"closeHeld", 2, 0, 120},   {"wideHeld", 3, 0, 260},
};

std::vector<TimedTap> tapsOf(const PlayCase& c, const LevelInfo& l, const NoteChart& chart) {
    switch (c.kind) {
        case 1:
            return randomTaps(l, 17u + static_cast<std::uint32_t>(l.number));
        case 2:
            return aroundNotes(l, chart, 5u + static_cast<std::uint32_t>(l.number), 60, 0);
        case 3:
            return aroundNotes(l, chart, 9u + static_cast<std::uint32_t>(l.number), 140, 6);
        default:
            return {};
    }
}

std::uint64_t digest(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// One play's verdicts as a line of the recorded file: the figures in clear, the long parts as
// digests.
std::string goldenLine(int number, const PlayCase& c, const Verdicts& v) {
    char digests[80];
    std::snprintf(digests, sizeof digests, "%016llx %016llx %016llx",
                  static_cast<unsigned long long>(digest(v.errors)),
                  static_cast<unsigned long long>(digest(v.events)),
                  static_cast<unsigned long long>(digest(v.taps)));
    return std::to_string(number) + " kind" + std::to_string(c.kind) + " | " + v.pay + " | " +
           v.figures + " | " + v.lanes + "| " + digests;
}

// The verdicts the stage that decided on its boxes gave each play of the table on time (its
// taps at their moments, no delay, no hold), recorded before that stage gave way to the judge:
// `level kind | pay | figures | lanes | digests of errors, events, taps`.
const std::map<std::string, std::string>& recorded() {
    static const std::map<std::string, std::string> lines = [] {
        std::map<std::string, std::string> out;
        std::ifstream in(std::string(GIRA_TEST_DATA) + "/stage-verdicts.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            out[line.substr(0, line.find(" | "))] = line;
        }
        return out;
    }();
    return lines;
}

class JudgeAgainstStage : public ::testing::TestWithParam<std::tuple<int, PlayCase>> {};

// The same taps, no delay: the judge and the stage agree on everything, and with a hold on the
// figures.
// With a delay the judge pays what the same taps pay with none (the delay only moves when they
// arrive), so a delayed play is held against the stage's play of those taps on time.
TEST_P(JudgeAgainstStage, EveryFigureAndEventAgrees) {
    const auto& [number, c] = GetParam();
    const LevelInfo& l = level(number);
    const NoteChart chart = realChart(l);
    std::vector<TimedTap> taps = tapsOf(c, l, chart);
    // The stage as the game runs it: its autoplay, or the taps reaching it the delay late (and
    // handled up to the hold later still).
    Verdicts stage;
    if (c.kind == 0) {
        stage = stageVerdicts(l, chart, {}, 0, true, &taps);
    } else {
        stage = stageVerdicts(l, chart, taps, millis(c.delayMs), false, nullptr, millis(c.holdMs));
    }
    const std::string key = std::to_string(number) + " kind" + std::to_string(c.kind);
    const auto line = recorded().find(key);
    ASSERT_NE(line, recorded().end()) << key;
    // The judge alone, as a replay's check runs it, agrees in full.
    EXPECT_EQ(goldenLine(number, c, judgeVerdicts(l, chart, taps, millis(c.delayMs))),
              line->second);
    // The stage too; with a delay or a hold it shows each tap's verdict as it comes, so its
    // events come at other ticks than on time.
    if (c.delayMs != 0 || c.holdMs != 0) {
        stage.events = "(as on time)";
        std::string expected = line->second;
        const std::size_t events = expected.rfind(' ', expected.rfind(' ') - 1) + 1;
        expected.replace(events, 16, "-");
        std::string got = goldenLine(number, c, stage);
        got.replace(got.rfind(' ', got.rfind(' ') - 1) + 1, 16, "-");
        EXPECT_EQ(got, expected);
    } else {
        EXPECT_EQ(goldenLine(number, c, stage), line->second);
    }
}

INSTANTIATE_TEST_SUITE_P(Plays, JudgeAgainstStage,
                         ::testing::Combine(::testing::Range(1, kLevelCount + 1),
                                            ::testing::ValuesIn(kPlays)),
                         [](const auto& info) {
                             return "level" + std::to_string(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace gira::testing
