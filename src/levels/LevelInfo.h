// The levels as data, one record each: keys, bands, lanes, chart bounds and rules, frames, fees,
// song cards and their looks, the song's style and the level's stop on the tour (gate, what opens
// it, its texts). Everything that lists or counts levels reads this table: the game, the server,
// and through `gira --list-levels` the chart generator and the gallery. Adding a level takes its
// record here, its chart file and its song style (below); the art draws the card theme as given.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Box.h"
#include "levels/SongStyle.h"

namespace gira {

// The five lanes in lane order; a level has the first 3, 4 or 5 of them.
enum class Lane { Verde = 0, Roja = 1, Rosa = 2, Azul = 3, Naranja = 4 };
constexpr int kLaneCount = 5;
// Every level stage shows its song card at frame 2 and starts judging at frame 99.
constexpr int kSongCardFrame = 2;
constexpr int kJudgementStartFrame = 99;

// The lane's colour word as the design names it ("Verde", ...); parses it back.
std::string_view laneWord(Lane lane);
bool laneFromWord(std::string_view word, Lane& lane);

// One launch of a chart: at `frame` the lane's note jumps to its frame 2.
struct Launch {
    int frame;
    Lane lane;
    friend bool operator==(const Launch&, const Launch&) = default;
};

// The level's own chart rules beyond its counts and bounds.
struct ChartShape {
    // The closest two launches on one lane come, exactly; 0: launches on one lane keep
    // kMinSameLaneGapEasy apart (ChartRules.h).
    int closestGap;
    std::vector<Launch> opening;  // the chart's first launches, fixed; usually none
};

// The song card's look, as plain values the art maps: the band's two colours beside the night
// palette, an accent, and a motif from its style.
struct Rgb {
    std::uint8_t r, g, b;
};
enum class CardMotif { Checker, Rays, Sunset, Bolts, Sky, Splatter };
struct CardTheme {
    Rgb top, bottom, accent;
    CardMotif motif;
};

// A level's stop on the tour map: where its gate stands, what opens it, and its texts.
struct TourStop {
    Box gate;                   // in stage coordinates
    std::vector<int> after;     // levels that must be completed first (numbers)
    int fans;                   // fans the player must have, beyond those levels
    std::string_view lockedES;  // the locked gate's message; empty: never locked
    std::string_view lockedEN;
    std::string_view offerES;  // the contract offer's text
    std::string_view offerEN;
};

// The level's band on the artists screens: its button and card, and its pages.
struct BandPage {
    std::string_view group;  // the `group` value; its button is "b" + group, its card frame's label
    std::string_view title;  // the band's name on its button and card
    int cardFrame;           // the band card's frame (1..)
    std::string_view key;    // picks the band's addresses in the settings ("band.<key>....")
    std::string_view bioPath;  // the band's page under the bands' site base
    // The shipped addresses of the band's social pages: settings "band.<key>.facebook" and
    // "band.<key>.twitter" default to them.
    std::string_view facebook;
    std::string_view twitter;
    // A few words about the band, on its page.
    std::string_view aboutES;
    std::string_view aboutEN;
};

struct LevelInfo {
    int number;            // 1..7
    std::string_view key;  // the LevelKey, also the screen label and the server's `lvl`
    std::string_view band;
    std::string_view song;
    std::string_view club;                        // empty when the level has none
    int lanes;                                    // 3, 4 or 5
    std::array<int, kLaneCount> launchesPerLane;  // 0 for lanes the level lacks
    int totalLaunches;
    int firstLaunch;
    int lastLaunch;
    int jumpFrame;
    int resultsFrame;
    int fee;                               // cash paid by every completed play
    int beats;                             // song beats from the first charted note to the last one
    std::vector<std::string_view> cardEN;  // song card lines
    std::vector<std::string_view> cardES;
    TourStop tour;
    BandPage bandPage;
    ChartShape chart;
    CardTheme cardTheme;
    SongStyle style;  // how the level's song is composed
};

constexpr int kLevelCount = 7;

// Levels in level order ("lvl1_1" first, the bonus level "lvl2_3" last).
const std::array<LevelInfo, kLevelCount>& levelTable();
// Nothing for an unknown key.
const LevelInfo* levelByKey(std::string_view key);
// The level whose band has that frame of the band card; nothing for another frame.
const LevelInfo* levelByCardFrame(int frame);
// The tour's gate clip of a level: "mLvl1_1" for "lvl1_1".
std::string gateName(const LevelInfo& level);
// The song card for a language ("EN" or "ES"), lines joined by character 13; empty otherwise.
std::string songCard(const LevelInfo& level, std::string_view idioma);

}  // namespace gira
