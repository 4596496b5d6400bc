// Proved plays for the server's tests: a level played on the rhythm core (autoplayed or with
// made-up taps), its report, and an account brought to where a level is open for it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Harness.h"
#include "levels/BuiltInCharts.h"
#include "rhythm/Lanes.h"
#include "rhythm/Replay.h"
#include "rhythm/ReplayCheck.h"
#include "rhythm/StageDriver.h"

namespace gira::server::test {

inline const std::array<NoteChart, kLevelCount>& charts() {
    static const auto all = builtInCharts();
    return all.charts;
}

// A play as the game reports it: its replay's text and its results' figures.
struct MadePlay {
    std::string replay;
    PlayFigures figures;
};

// Plays a level on a profile with guitar 1 and the achievements `open` still to earn (a new
// account's), autoplayed or with made-up taps from `seed`, and returns what its results report.
inline MadePlay play(int levelNumber, bool autoplay, unsigned seed = 1,
                     std::vector<int> open = {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    const LevelInfo& l = levelTable()[static_cast<size_t>(levelNumber - 1)];
    const NoteChart& chart = charts()[static_cast<size_t>(levelNumber - 1)];
    Replay profile{std::string(l.key), chartDigest(chart), 1, std::move(open), {}};
    ReplayProfileHost host(profile);
    LevelStage stage(l, chart, host);
    Scheduler scheduler;
    StageDriver runner(scheduler, stage, 0);
    runner.tickAlone();
    if (autoplay) {
        stage.setAutoplay(true);
    } else {
        for (const Launch& launch : chart) {
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 20) % 7 == 0) continue;  // a forgotten note
            const TimeUs off = static_cast<TimeUs>((seed >> 8) % 150001) - 75000;
            runner.tap(tickTime(targetTickOfLaunch(launch.frame)) + off, launch.lane);
        }
    }
    runner.runTo(tickTime(resultsTick(l)));
    EXPECT_TRUE(stage.results());
    const Replay r = replayOf(stage, chart, host.getItems());
    const auto& res = *stage.results();
    Replay withGrants = r;
    withGrants.granted = res.granted;
    return {encodeReplay(withGrants), {res.score, res.fans, res.cash}};
}

inline form::Fields report(const std::string& lvl, const PlayFigures& f, const std::string& replay,
                           const char* modo = "0") {
    form::Fields fields{{"score", std::to_string(f.score)},
                        {"fans", std::to_string(f.fans)},
                        {"cash", std::to_string(f.cash)},
                        {"modo", modo},
                        {"lvl", lvl}};
    if (!replay.empty()) fields.emplace_back("replay", replay);
    return fields;
}

inline std::string key(int levelNumber) {
    return std::string(levelTable()[static_cast<size_t>(levelNumber - 1)].key);
}

// Brings `p` to where level `levelNumber`'s gate is open by the tour's rules, the shortest
// way: the levels before it completed in tour order and fans from quiz reports (40 a report).
inline void openUpTo(const Player& p, int levelNumber) {
    auto fansTo = [&](int want) {
        for (int i = 0; i < 60 && std::stoll(p.profile().at("fans")) < want; ++i) {
            ASSERT_EQ(p.send("saveQuiz.php", {{"fans", std::to_string(want)}}).var("writing"),
                      "Ok");
        }
    };
    auto complete = [&](const char* lvl) {
        ASSERT_EQ(p.send("saveLevelsV2.php", {{"lvl", lvl}}).var("writing"), "Ok") << lvl;
    };
    if (levelNumber >= 3) {
        complete("lvl1_1");
        complete("lvl1_2");
        fansTo(levelNumber == 3 ? 100 : 200);
    }
    if (levelNumber >= 5) {
        complete("lvl2_1");
        complete("lvl2_2");
        fansTo(1000);
    }
    if (levelNumber >= 6) complete("lvl3_1");
    if (levelNumber >= 7) complete("lvl3_2");
}

}  // namespace gira::server::test
