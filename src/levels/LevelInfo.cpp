/*
 * Holds the game's levels as one table and answers lookups on it. Lane words convert both ways
 * through a short list in enum order, which the chart parser uses to read lanes and to word its
 * errors. Lookups by key or card frame scan the table and return pointers into it, or null when
 * nothing matches, while the gate name and the song card are built as new strings from a record
 * passed in. The table is built on first use and does not change, so pointers and references into
 * it stay good while the program runs.
 */
#include "levels/LevelInfo.h"

namespace gira {

namespace {
// Indexed by the Lane value, so the order must be that of the enum: Rosa is 2 and its word stands
// third. Chart files spell their lanes with these words, so changing a spelling makes charts that
// use the old one fail to parse.
constexpr std::array<std::string_view, kLaneCount> kLaneWords = {"Verde", "Roja", "Rosa", "Azul",
                                                                 "Naranja"};
using namespace gm;
using Q = ChordQuality;
}  // namespace

// The value is used as an index without a check, so it must be one of the enum's lanes. The view
// points at a string literal and can be kept.
std::string_view laneWord(Lane lane) {
    return kLaneWords[static_cast<int>(lane)];
}

// The match is exact, so "verde" or a word with a blank beside it fails; the chart parser trims
// its word first. On failure `lane` keeps its old value, so callers must test the result before
// using it.
bool laneFromWord(std::string_view word, Lane& lane) {
    for (int i = 0; i < kLaneCount; ++i) {
        if (kLaneWords[i] == word) {
            // The position is the lane because the list follows the enum: "Azul" is found at 3,
            // which is Lane::Azul.
            lane = static_cast<Lane>(i);
            return true;
        }
    }
    return false;
}

// A record's place and its number agree: number n stands at index n - 1. loadAllCharts stores
// charts by index and builtInCharts by number - 1, so a record out of place would make the two
// differ. The number cannot be worked out from the key, as "lvl2_3" is level 7 and comes after
// "lvl3_2".
const std::array<LevelInfo, kLevelCount>& levelTable() {
    // Values go in by position, in the order LevelInfo declares its fields, and among the plain
    // ints two swapped ones still compile. Level 1 reads: 3 lanes, 22, 26 and 24 launches on them,
    // 72 in total, first launch 235, last launch 2490, jump 2524, results 2562, fee 100, beats
    // 129. The lane counts must add up to the total (22 + 26 + 24 = 72), and the last launch must
    // leave its note time to finish before the jump, or no chart can pass the parser.
    static const std::array<LevelInfo, kLevelCount> table = {{
        {1,
         "lvl1_1",
         "Sibaris",
         "Somos",
         "Pagesos",
         3,
         {22, 26, 24, 0, 0},
         72,
         235,
         2490,
         2524,
         2562,
         100,
         129,
         {"Level 1", "Group: Sibaris", "Song: Somos", "Club: Pagesos"},
         {"Nivel 1", "Grupo: Sibaris", "Canción: Somos", "Club: Pagesos"},
         {{60, 560, 110, 110},
          {},
          0,
          "",
          "",
          "NIVEL 1! Sibaris te quiere contratar para tocar en Pagesos hoy mismo!! Aceptas?",
          "LEVEL 1! Sibaris wants you to play with them at Pagesos today!! Do you agree?"},
         {"Sibaris", "Sibaris", 5, "sibaris", "/m/bands/view/SIBARIS-2013-03-27"},
         {0,
          {{235, Lane::Roja},
           {270, Lane::Roja},
           {288, Lane::Verde},
           {323, Lane::Rosa},
           {348, Lane::Roja}}},
         {{40, 20, 70}, {12, 8, 26}, {255, 178, 96}, CardMotif::Checker},
         // 1 Sibaris: ska in G. Off-beat skank, walking bass, organ and a horn section.
         {"ska",
          43,
          0.0,
          kCleanGuitar,
          kCleanGuitar,
          kFingerBass,
          kOrgan,
          {kTrumpet, kTrombone, kTenorSax},
          55,
          DrumFeel::Ska,
          BassLine::Walking,
          Comp::Skank,
          {{0, Q::Major}, {5, Q::Major}, {7, Q::Major}, {5, Q::Major}},
          {{9, Q::Minor}, {5, Q::Major}, {0, Q::Major}, {7, Q::Major}}}},
        {2,
         "lvl1_2",
         "Rude City Riot",
         "Victoria",
         "",
         3,
         {29, 39, 38, 0, 0},
         106,
         127,
         3249,
         3282,
         3339,
         100,
         228,
         {"Level 2", "Group: Rude City Riot", "Song: Victoria"},
         {"Nivel 2", "Grupo: Rude City Riot", "Canción: Victoria"},
         {{300, 520, 110, 110},
          {},
          0,
          "",
          "",
          "NIVEL 2! Rude City Riot te quiere contratar para tocar en un concierto hoy mismo!! "
          "Aceptas?",
          "LEVEL 2! Rude City Riot wants you to play with them. Do you agree?"},
         {"Rude", "Rude City Riot", 4, "rude", "/m/bands/view/RUDE-CITY-RIOT"},
         {0, {}},
         {{70, 16, 36}, {14, 6, 18}, {255, 90, 80}, CardMotif::Checker},
         // 2 Rude City Riot: ska-punk in E. Skanked verses, driving power-chord choruses.
         {"ska-punk",
          40,
          0.0,
          kOverdriveGuitar,
          kOverdriveGuitar,
          kPickBass,
          kNone,
          {kBrass, kTrumpet, kNone},
          52,
          DrumFeel::SkaPunk,
          BassLine::RootEighths,
          Comp::SkankThenPowerChords,
          {{0, Q::Major}, {7, Q::Major}, {9, Q::Minor}, {5, Q::Major}},
          {{5, Q::Power}, {7, Q::Power}, {0, Q::Power}, {0, Q::Power}}}},
        {3,
         "lvl2_1",
         "G7 Jazz Ska Band",
         "Black and White Diamond",
         "",
         4,
         {24, 47, 28, 48, 0},
         147,
         112,
         3779,
         3861,
         3884,
         150,
         262,
         {"Level 3", "Group: G7 Jazz Ska Band", "Song: Black and White Diamond"},
         {"Nivel 3", "Grupo: G7 Jazz Ska Band", "Canción: Black and White Diamond"},
         {{90, 400, 110, 110},
          {1, 2},
          100,
          "Necesitas haber superado los niveles 1 y 2 y tener 100 Fans",
          "You need to complete first and second level first and have 100 Fans",
          "NIVEL 3! G7 Jazz Ska Band te quiere contratar para tocar en un concierto hoy mismo!! "
          "Aceptas?",
          "LEVEL 3! G7 Jazz Ska Band wants you to play with them. Do you agree?"},
         {"G7", "G7 Jazz Ska Band", 1, "G7", "/m/bands/view/G7-JAZZ-SKA-BAND"},
         {21, {}},
         {{16, 30, 80}, {6, 8, 28}, {255, 200, 64}, CardMotif::Rays},
         // 3 G7 Jazz Ska Band: jazz-ska in F. Swing, seventh chords, piano and brass.
         {"jazz-ska",
          41,
          1.0 / 3.0,
          kJazzGuitar,
          kJazzGuitar,
          kAcousticBass,
          kPiano,
          {kTrumpet, kAltoSax, kTrombone},
          53,
          DrumFeel::JazzSwing,
          BassLine::Walking,
          Comp::JazzComp,
          {{2, Q::Minor7}, {7, Q::Dom7}, {0, Q::Major7}, {9, Q::Dom7}},
          {{5, Q::Major7}, {10, Q::Dom7}, {4, Q::Minor7}, {9, Q::Dom7}}}},
        {4,
         "lvl2_2",
         "Mil siluetas",
         "En la arena",
         "Bar la Goleta",
         4,
         {28, 51, 28, 43, 0},
         150,
         112,
         3826,
         3916,
         3938,
         150,
         265,
         {"Level 4", "Group: Mil siluetas", "Song: En la arena", "Club: Bar la Goleta"},
         {"Nivel 4", "Grupo: Mil siluetas", "Canción: En la arena", "Club: Bar la Goleta"},
         {{290, 350, 110, 110},
          {1, 2},
          200,
          "Necesitas haber superado los niveles 1 y 2 y tener 200 Fans",
          "You need to complete first and second level first and have 200 Fans",
          "NIVEL 4! Mil Siluetas te quiere contratar para tocar en el bar La Goleta hoy mismo!! "
          "Aceptas?",
          "LEVEL 4! Mil Siluetas wants you to play with them in bar La Goleta. Do you agree?"},
         {"Siluetas", "Mil Siluetas", 3, "siluetas", "/m/bands/view/Mil-Siluetas"},
         {21, {}},
         {{96, 36, 96}, {40, 16, 40}, {255, 160, 90}, CardMotif::Sunset},
         // 4 Mil siluetas: pop in C. Bright piano in straight eighths.
         {"pop",
          36,
          0.0,
          kSteelGuitar,
          kNylonGuitar,
          kFingerBass,
          kBrightPiano,
          {kNone, kNone, kNone},
          55,
          DrumFeel::Pop,
          BassLine::PopSyncopated,
          Comp::StraightKeys,
          {{9, Q::Minor}, {5, Q::Major}, {0, Q::Major}, {7, Q::Major}},
          {{0, Q::Major}, {7, Q::Major}, {9, Q::Minor}, {5, Q::Major}}}},
        {5,
         "lvl3_1",
         "Underneed",
         "Hurricane",
         "",
         5,
         {56, 54, 65, 42, 33},
         250,
         184,
         3456,
         3650,
         3672,
         250,
         297,
         {"Level 5", "Group: Underneed", "Song: Hurricane"},
         {"Nivel 5", "Grupo: Underneed", "Canción: Hurricane"},
         {{70, 220, 110, 110},
          {3, 4},
          1000,
          "Necesitas haber superado el resto de niveles y tener 1000 Fans",
          "You need to complete all other levels and have 1000 Fans",
          "NIVEL 5! Underneed te quiere contratar para tocar en un concierto hoy mismo!! Aceptas?",
          "LEVEL 5! Underneed wants you to play with them. Do you agree?"},
         {"Under", "Underneed", 6, "underneed", "/m/bands/view/UNDERNEED"},
         {11, {}},
         {{60, 14, 20}, {12, 6, 12}, {255, 120, 40}, CardMotif::Bolts},
         // 5 Underneed: rock in E. Power chords and heavy drums.
         {"rock",
          40,
          0.0,
          kOverdriveGuitar,
          kDistortionGuitar,
          kPickBass,
          kNone,
          {kNone, kNone, kNone},
          52,
          DrumFeel::Rock,
          BassLine::RootEighths,
          Comp::PowerChords,
          {{0, Q::Power}, {8, Q::Power}, {10, Q::Power}, {0, Q::Power}},
          {{0, Q::Power}, {3, Q::Power}, {10, Q::Power}, {5, Q::Power}}}},
        {6,
         "lvl3_2",
         "Lower Coast Skies",
         "So lost",
         "",
         5,
         {79, 61, 21, 41, 55},
         257,
         105,
         3330,
         3517,
         3539,
         250,
         322,
         {"Level 6", "Group: Lower Coast Skies", "Song: So lost"},
         {"Nivel 6", "Grupo: Lower Coast Skies", "Canción: So Lost"},
         {{270, 180, 110, 110},
          {5},
          0,
          "Necesitas haber superado el resto de niveles y tener 1000 Fans",
          "You need to complete all other levels and have 1000 Fans",
          "NIVEL 6! Lower Coast Skies te quiere contratar para tocar en un concierto hoy mismo!! "
          "Aceptas?",
          "LEVEL 6! Lower Coast Skies wants you to play with them. Do you agree?"},
         {"Lower", "Lower Coast Skies", 2, "lower", "/m/bands/view/LOWER-COAST-SKIES"},
         {10, {}},
         {{14, 40, 84}, {8, 10, 34}, {150, 200, 255}, CardMotif::Sky},
         // 6 Lower Coast Skies: indie in D. Clean arpeggios, electric piano.
         {"indie",
          38,
          0.0,
          kCleanGuitar,
          kCleanGuitar,
          kFingerBass,
          kElectricPiano,
          {kNone, kNone, kNone},
          57,
          DrumFeel::Indie,
          BassLine::Sustained,
          Comp::Arpeggios,
          {{0, Q::Major7}, {4, Q::Minor7}, {9, Q::Minor7}, {5, Q::Major7}},
          {{5, Q::Major}, {0, Q::Major}, {7, Q::Major}, {9, Q::Minor}}}},
        {7,
         "lvl2_3",
         "Abraxaz",
         "Seee",
         "",
         4,
         {39, 65, 84, 52, 0},
         240,
         112,
         3069,
         3130,
         3152,
         400,
         329,
         {"Level 7", "Group: Abraxaz", "Song: Seee"},
         {"Nivel 7", "Grupo: Abraxaz", "Canción: Seee"},
         {{185, 96, 110, 96},
          {6},
          0,
          "Nivel extra! Necesitas haber superado todos los niveles anteriores",
          "Bonus level! You need to complete all previous levels",
          "NIVEL 7! Abraxaz te quiere contratar para tocar en un concierto hoy mismo!! Aceptas?",
          "LEVEL 7! Abraxaz wants you to play with them. Do you agree?"},
         {"Abraxaz", "Abraxaz", 7, "Abraxaz", "/m/bands/view/ABRAXAZ"},
         {9, {}},
         {{30, 50, 24}, {10, 10, 14}, {230, 60, 200}, CardMotif::Splatter},
         // 7 Abraxaz: punk in A. Fast distorted downstrokes.
         {"punk",
          45,
          0.0,
          kDistortionGuitar,
          kDistortionGuitar,
          kPickBass,
          kNone,
          {kNone, kNone, kNone},
          52,
          DrumFeel::Punk,
          BassLine::RootEighths,
          Comp::PowerChords,
          {{0, Q::Power}, {5, Q::Power}, {7, Q::Power}, {0, Q::Power}},
          {{0, Q::Power}, {7, Q::Power}, {9, Q::Power}, {5, Q::Power}}}},
    }};
    // Built on the first call, and only once even if several threads arrive together, as C++
    // guarantees for a local static. Callers should bind the result to a reference: a copy would
    // duplicate the vectors in the records, and pointers into it would last only as long as the
    // copy.
    return table;
}

// Replaces the first three characters of the key and keeps the rest: "lvl2_3" gives "mLvl2_3". The
// key needs at least three characters, because substr throws std::out_of_range beyond the end; the
// keys in the table all begin with "lvl".
std::string gateName(const LevelInfo& level) {
    return "mLvl" + std::string(level.key.substr(3));
}

// The whole key is compared, case included, so "LVL1_1" or "1_1" finds nothing. The pointer is to
// the table's own record: it may be kept but not deleted, and it must be tested for null when the
// key comes from outside.
const LevelInfo* levelByKey(std::string_view key) {
    for (const auto& level : levelTable()) {
        if (level.key == key) return &level;
    }
    return nullptr;
}

// The card frame is not the level number. Levels 1 to 7 have frames 5, 4, 1, 3, 6, 2 and 7, so
// frame 1 gives level 3 and frame 5 gives level 1. The frames are all different; if two levels
// shared one, the earlier would be found and the later could not be reached this way. Frame 0 or 8
// gives null.
const LevelInfo* levelByCardFrame(int frame) {
    for (const auto& level : levelTable()) {
        if (level.bandPage.cardFrame == frame) return &level;
    }
    return nullptr;
}

// Level 2 in "EN" gives "Level 2", "Group: Rude City Riot" and "Song: Victoria" joined into one
// string. The number of lines comes from the record: level 1 has a fourth for its club, level 2
// has none.
std::string songCard(const LevelInfo& level, std::string_view idioma) {
    // Points at the record's own lines to spare a copy; null also serves as the mark of a language
    // not recognised.
    const std::vector<std::string_view>* lines = nullptr;
    if (idioma == "EN") lines = &level.cardEN;
    if (idioma == "ES") lines = &level.cardES;
    // There is no fallback language: "en" in small letters matches neither test and gives an empty
    // card.
    if (lines == nullptr) return {};
    std::string card;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        // Goes in front of each line but the first, so three lines get two separators and the card
        // does not end with one.
        if (i > 0) card += '\r';
        card += (*lines)[i];
    }
    return card;
}

}  // namespace gira
