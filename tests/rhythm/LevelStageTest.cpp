// The frame plan of a level stage with its real chart: song card, start, launches, jump, results,
// and a fresh start on every entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/SourceChartFiles.h"
#include "StageFixture.h"
#include "levels/ChartFile.h"
#include "levels/ChartRules.h"
#include "rhythm/Lanes.h"

namespace gira::testing {
namespace {

struct CardCase {
    int level;
    const char* idioma;
    std::string card;
};

class SongCard : public ::testing::TestWithParam<CardCase> {};

TEST_P(SongCard, IsWrittenAtFrameTwoInTheShellsLanguage) {
    const auto& c = GetParam();
    StageFixture d(level(c.level), {}, c.idioma);
    EXPECT_EQ(d.stage->tSong().text, "");
    EXPECT_FALSE(d.stage->tSong().visible);
    d.tick();
    EXPECT_EQ(d.stage->currentFrame(), 2);
    EXPECT_EQ(d.stage->tSong().text, c.card);
    EXPECT_TRUE(d.stage->tSong().shown());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SongCard,
    ::testing::Values(
        CardCase{6, "EN", "Level 6\rGroup: Lower Coast Skies\rSong: So lost"},
        CardCase{6, "ES", "Nivel 6\rGrupo: Lower Coast Skies\rCanci\u00f3n: So Lost"},
        CardCase{1, "EN", "Level 1\rGroup: Sibaris\rSong: Somos\rClub: Pagesos"},
        CardCase{4, "ES",
                 "Nivel 4\rGrupo: Mil siluetas\rCanci\u00f3n: En la arena\rClub: Bar la Goleta"}),
    [](const auto& info) {
        return "Level" + std::to_string(info.param.level) + info.param.idioma;
    });

class WholeLevel : public ::testing::TestWithParam<int> {
  protected:
    const LevelInfo& lvl() const { return levelTable()[GetParam()]; }
};

TEST_P(WholeLevel, LaunchesItsChartJumpsToFinAndStopsOnTheResultsFrame) {
    const NoteChart chart = realChart(lvl());
    StageFixture d(lvl(), chart);
    std::vector<Launch> seen;
    std::int64_t missesAtJump = -1;
    while (d.stage->currentFrame() < lvl().resultsFrame) {
        const int before = d.stage->currentFrame();
        d.tick();
        const int now = d.stage->currentFrame();
        for (int i = 0; i < lvl().lanes; ++i) {
            const NoteClip& n = d.stage->note(laneAt(i));
            if (n.currentFrame() == 2) seen.push_back({now, laneAt(i)});
        }
        if (before == lvl().jumpFrame - 1) {
            // The jump happened in this tick: every note is idle already.
            EXPECT_EQ(now, d.stage->finFrame());
            EXPECT_EQ(d.stage->currentLabel(), "fin");
            for (int i = 0; i < lvl().lanes; ++i) {
                EXPECT_TRUE(d.stage->note(laneAt(i)).idle()) << laneWord(laneAt(i));
            }
            missesAtJump = d.v().cuentaFallos;
        }
        ASSERT_LE(d.stage->ticks(), lvl().resultsFrame) << "the stage never reached its results";
    }
    EXPECT_EQ(seen, chart);
    EXPECT_EQ(d.v().cuentaFallos, missesAtJump);  // nothing judged in the closing frames
    // Nobody played: every pass of a note is a miss, except that a lane relaunched while its
    // note still runs makes one judged pass out of two launches (the charts have no longer
    // chains of such relaunches).
    int relaunches = 0;
    std::array<int, kLaneCount> lastOnLane{};
    for (const Launch& l : chart) {
        int& last = lastOnLane[laneIndex(l.lane)];
        if (last != 0 && l.frame - last < noteRunTicks(l.lane)) ++relaunches;
        last = l.frame;
    }
    EXPECT_EQ(lvl().number <= 2, relaunches == 0);
    EXPECT_EQ(d.v().cuentaFallos, lvl().totalLaunches - relaunches);
    EXPECT_FALSE(d.stage->playing());
    EXPECT_TRUE(d.stage->tResultado().shown());
    EXPECT_TRUE(d.stage->bVolver().shown());
    d.tick(30);
    EXPECT_EQ(d.stage->currentFrame(), lvl().resultsFrame);
    EXPECT_EQ(d.v().cuentaFallos, missesAtJump);
}

INSTANTIATE_TEST_SUITE_P(Levels, WholeLevel, ::testing::Range(0, kLevelCount),
                         [](const auto& info) {
                             return std::string(levelTable()[info.param].key);
                         });

TEST(LevelStage, Level7PinkLaunchedNineFramesAfterThePreviousRestartsAtFrameTwo) {
    const LevelInfo& seven = level(7);
    const NoteChart chart = realChart(seven);
    int previousPink = 0, relaunch = 0;
    for (const Launch& l : chart) {
        if (l.lane != Lane::Rosa) continue;
        if (previousPink != 0 && l.frame - previousPink == 9) {
            relaunch = l.frame;
            break;
        }
        previousPink = l.frame;
    }
    ASSERT_NE(relaunch, 0) << "level 7 has no pink launches 9 frames apart";
    StageFixture d(seven, chart);
    d.runToFrame(relaunch - 1);
    EXPECT_EQ(d.stage->note(Lane::Rosa).currentFrame(), 2 + 8);
    d.tick();
    EXPECT_EQ(d.stage->note(Lane::Rosa).currentFrame(), 2);
    EXPECT_TRUE(d.stage->note(Lane::Rosa).playing());
}

TEST(LevelStage, AFreshStageStartsFromFrameOneWithScoreZero) {
    const LevelInfo& one = level(1);
    const NoteChart chart = realChart(one);
    StageFixture first(one, chart, "ES");
    first.stage->setAutoplay(true);
    first.runToFrame(one.resultsFrame);
    ASSERT_GT(first.v().puntuacion, 0);

    first.stage = std::make_unique<LevelStage>(one, chart, first.host);  // the level entered again
    EXPECT_EQ(first.stage->currentFrame(), 1);
    EXPECT_TRUE(first.stage->playing());
    EXPECT_FALSE(first.v().started);
    EXPECT_EQ(first.stage->tSong().text, "");
    for (int i = 0; i < one.lanes; ++i) EXPECT_EQ(first.stage->note(laneAt(i)).hitFlag, 0);
    first.runToFrame(2);
    EXPECT_EQ(first.stage->tSong().text, songCard(one, "ES"));
    first.runToFrame(99);
    EXPECT_EQ(first.v().puntuacion, 0);
    EXPECT_EQ(first.stage->score().text, "0");
}

TEST(LevelStage, PlayFieldIsInPlaceFromFrame99AndControlsCarryTheirNamesAndLooks) {
    StageFixture d(level(3), {});
    EXPECT_EQ(d.stage->name(), "lvl2_1");
    for (const char* name :
         {"botonVerde", "botonRojo",  "botonRosa",   "botonAzul",  "nVerde",     "nRoja",
          "nRosa",      "nAzul",      "sombraVerde", "sombraAzul", "barraFallo", "barraEstrellas",
          "score",      "good",       "bad",         "movCombo",   "guitar",     "movComboNeg",
          "tSong",      "tResultado", "bVolver"}) {
        EXPECT_NE(d.stage->find(name), nullptr) << name;
    }
    EXPECT_EQ(d.stage->find("botonNaranja"), nullptr);
    EXPECT_EQ(d.stage->find("botonRojo")->look, "lane.button.Roja");
    EXPECT_EQ(d.stage->find("nAzul")->look, "note.Azul");
    EXPECT_EQ(d.stage->find("sombraVerde")->look, "target.Verde");
    EXPECT_FALSE(d.stage->find("botonVerde")->shown());
    d.runToFrame(99);
    EXPECT_TRUE(d.stage->find("botonVerde")->shown());
    EXPECT_TRUE(d.stage->find("barraEstrellas")->shown());
    EXPECT_FALSE(d.stage->tSong().shown());
    EXPECT_FALSE(d.stage->bVolver().shown());
}

class RecordingEvents final : public StageEvents {
  public:
    void onStart() override { log += "start;"; }
    void onLaunch(Lane lane, int frame) override {
        log += "launch " + std::string(laneWord(lane)) + " " + std::to_string(frame) + ";";
    }
    void onHit(Lane lane) override { log += "hit " + std::string(laneWord(lane)) + ";"; }
    void onWrongTap(Lane lane) override { log += "wrong " + std::string(laneWord(lane)) + ";"; }
    void onMiss(Lane lane) override { log += "miss " + std::string(laneWord(lane)) + ";"; }
    void onComboBonus() override { log += "bonus;"; }
    void onComboPenalty() override { log += "penalty;"; }
    void onResults() override { log += "results;"; }
    std::string log;
};

TEST(LevelStage, TellsItsObserverWhatHappens) {
    FakeHost host;
    RecordingEvents events;
    LevelStage stage(level(1), {{100, Lane::Verde}, {100, Lane::Roja}}, host, &events);
    EXPECT_EQ(events.log, "start;");
    while (stage.currentFrame() < 110) stage.tickTree();
    for (int i = 0; i < 15; ++i) stage.button(Lane::Verde).onTap.emit();
    stage.button(Lane::Rosa).onTap.emit();
    stage.tickTree();  // the combo was broken by the pink tap: no bonus
    while (stage.currentFrame() < 120) stage.tickTree();
    std::string hits;
    for (int i = 0; i < 15; ++i) hits += "hit Verde;";
    EXPECT_EQ(events.log,
              "start;launch Verde 100;launch Roja 100;" + hits + "wrong Rosa;miss Roja;");
    events.log.clear();
    while (stage.currentFrame() < level(1).resultsFrame) stage.tickTree();
    EXPECT_EQ(events.log, "results;");
    EXPECT_EQ(stage.tally()[0].hits, 15);
    EXPECT_EQ(stage.tally()[1].misses, 1);
    EXPECT_EQ(stage.tally()[2].wrongTaps, 1);
    EXPECT_EQ(stage.tally()[0].launches, 1);
}

// A host that keeps what the results hand to the profile.
class PaidHost final : public QuietLevelHost {
  public:
    void putScore(int n) override { scores.push_back(n); }
    std::vector<int> scores;
};

// A host whose server may stop answering while the results are up.
class KeptHost final : public QuietLevelHost {
  public:
    using QuietLevelHost::QuietLevelHost;
    bool playKept() const override { return kept; }
    bool kept = false;
};

struct KeptCase {
    const char* idioma;
    const char* line;
};

class KeptPlay : public ::testing::TestWithParam<KeptCase> {};

// The results say the play waits on the device only while the host says so: from the moment its
// reports are kept (after the results, when their exchanges fail) until the server takes them.
TEST_P(KeptPlay, TheResultTextSaysSoWhileTheReportsWait) {
    KeptHost host(GetParam().idioma);
    const LevelInfo& l = level(1);
    LevelStage stage(l, {{100, Lane::Verde}}, host);
    while (!stage.results()) stage.tickTree();
    const std::string plain = stage.tResultado().text;
    EXPECT_EQ(plain, stage.results()->text);
    EXPECT_EQ(plain.find(GetParam().line), std::string::npos);
    host.kept = true;
    stage.tickTree();
    EXPECT_EQ(stage.tResultado().text, plain + "\r" + GetParam().line);
    stage.tickTree();
    EXPECT_EQ(stage.tResultado().text, plain + "\r" + GetParam().line);  // said once
    host.kept = false;
    stage.tickTree();
    EXPECT_EQ(stage.tResultado().text, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, KeptPlay,
    ::testing::Values(KeptCase{"EN",
                               "The server is not answering: your play is kept on this device "
                               "and will be sent when it answers."},
                      KeptCase{"ES",
                               "El servidor no responde: tu actuaci\u00F3n queda guardada en este "
                               "dispositivo y se enviar\u00E1 cuando responda."}),
    [](const auto& info) { return std::string(info.param.idioma); });

struct ResultsTickCase {
    const char* name;
    int earlyNotes;  // green notes hit once each, long before the end
    int lateHits;    // taps on a green note over its target in the last tick before the results
    int wrongTaps;   // red taps (no red note runs) in that same last tick
    int paid;        // the score the results pay, the profile keeps and the stage shows
};

void PrintTo(const ResultsTickCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultsTick : public ::testing::TestWithParam<ResultsTickCase> {};

// A combo bonus or penalty that falls due on the tick that enters the results frame belongs to
// the play: the results pay the figure as that tick leaves it, and the stage shows the same.
TEST_P(ResultsTick, ResultsPayWhatTheStageShows) {
    const auto& c = GetParam();
    const LevelInfo& l = level(1);
    const int last = l.resultsFrame - 1;  // the frame shown while the last taps come in
    NoteChart chart;
    for (int i = 0; i < c.earlyNotes; ++i) chart.push_back({100 + 30 * i, Lane::Verde});
    // Launched at tick `last` - 14, on its note frame 14 (over the target) at tick `last` - 1.
    if (c.lateHits > 0) chart.push_back({last - 13, Lane::Verde});
    PaidHost host;
    LevelStage stage(l, chart, host);
    stage.setAutoplay(true);
    while (stage.currentFrame() < last - 20) stage.tickTree();
    stage.setAutoplay(false);
    while (stage.currentFrame() < last) stage.tickTree();
    ASSERT_EQ(stage.tally()[0].hits, c.earlyNotes);
    for (int i = 0; i < c.lateHits; ++i) stage.button(Lane::Verde).onTap.emit();
    for (int i = 0; i < c.wrongTaps; ++i) stage.button(Lane::Roja).onTap.emit();
    ASSERT_EQ(stage.tally()[0].hits, c.earlyNotes + c.lateHits);
    ASSERT_FALSE(stage.results());

    stage.tickTree();
    ASSERT_EQ(stage.currentFrame(), l.resultsFrame);
    ASSERT_TRUE(stage.results());
    EXPECT_EQ(stage.results()->score, c.paid);
    EXPECT_EQ(host.scores, std::vector<int>{c.paid});
    EXPECT_NE(stage.tResultado().text.find("earned " + std::to_string(c.paid) + " points"),
              std::string::npos)
        << stage.tResultado().text;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stage.values().puntuacion, c.paid) << "tick " << i << " after the results";
        EXPECT_EQ(stage.score().text, std::to_string(c.paid)) << "tick " << i;
        stage.tickTree();
    }
    EXPECT_EQ(host.scores.size(), 1u);
}

// 15 early hits are 75 points and a bonus of 50; 25 are 125 and one bonus (the last ten wait).
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultsTick,
    ::testing::Values(ResultsTickCase{"penaltyTakesTwenty", 15, 0, 10, 125 - 50 - 20},
                      ResultsTickCase{"nineWrongTapsNoPenalty", 15, 0, 9, 125 - 45},
                      ResultsTickCase{"penaltyFromFiveToZero", 11, 0, 10, 0},
                      ResultsTickCase{"twentyWrongTapsOnePenalty", 25, 0, 20, 175 - 100 - 20},
                      ResultsTickCase{"bonusAddsFifty", 0, 15, 0, 75 + 50},
                      ResultsTickCase{"fourteenHitsNoBonus", 0, 14, 0, 70},
                      ResultsTickCase{"nothingDue", 15, 0, 0, 125}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gira::testing
