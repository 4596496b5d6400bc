/*
 * Keeps the game's seven level records in one constant table and answers the questions asked of
 * it. levelTable builds the table on its first call; levelByKey and levelByCardFrame walk that
 * same table in level order and hand back pointers into it, so a found level is shared and not
 * copied. gateName and songCard work on a record the caller already has and build a fresh string
 * from its key or its card lines. The lane word functions stand apart from the table and translate
 * between a Lane and its text through one word array. The table is constant once built, so no call
 * has to come before another.
 */
#include "levels/LevelInfo.h"

namespace gira {

namespace {
// Indexed by the numeric value of Lane, so the words must stand in the enum's order: Verde is 0
// and Naranja is 4. Swapping two words would still compile and would silently exchange two lanes
// in both directions of the translation. The array has kLaneCount slots; raising that count
// without adding a word leaves an empty view at the end, which laneFromWord would then accept for
// an empty word.
constexpr std::array<std::string_view, kLaneCount> kLaneWords = {"Verde", "Roja", "Rosa", "Azul",
                                                                 "Naranja"};
using namespace gm;
using Q = ChordQuality;
}  // namespace

// The view returned points at a string literal, so it stays valid for the whole run and the caller
// need not copy it. laneFromWord turns the result back into the same lane, since both use one
// array and its five words differ.
std::string_view laneWord(Lane lane) {
    // The index is not checked, so the lane must be one of the five enum values. A Lane cast from
    // a number outside 0 to 4 would read beyond the array; code that makes lanes from numbers has
    // to check the range first.
    return kLaneWords[static_cast<int>(lane)];
}

// Searches the word array and reports through the return value whether the word was found, with
// the lane itself in the out parameter. It knows the five lanes of the game and not those of a
// level: `Naranja` is accepted here even for a level with 3 lanes, so the level's own limit needs
// a separate check such as levelHasLane.
bool laneFromWord(std::string_view word, Lane& lane) {
    for (int i = 0; i < kLaneCount; ++i) {
        // The comparison is exact, in letter case and in length. `rosa`, or `Rosa` with a space or
        // a carriage return after it, does not match, so the caller has to cut the word out
        // cleanly before asking.
        if (kLaneWords[i] == word) {
            // The position in the array is the lane's value, which makes the cast the reverse of
            // the one in laneWord. For `Azul` the loop stops at i = 3, and 3 is Lane::Azul. Since
            // i stays below kLaneCount, the cast gives a declared lane as long as the enum has
            // that many.
            lane = static_cast<Lane>(i);
            return true;
        }
    }
    // `lane` has not been written on this path and still holds whatever the caller put there, so
    // its value means something only after a true result. An empty word ends here too, because
    // none of the five words is empty.
    return false;
}

// Gives the table that the lookups below walk. The record at index i has number i + 1, though the
// keys do not follow that count: the seventh level is `lvl2_3`. A record's figures must move
// together: launchesPerLane adds up to totalLaunches (level 1: 22 + 26 + 24 = 72), and
// firstLaunch, lastLaunch, jumpFrame and resultsFrame rise in that order (235, 2490, 2524, 2562).
// The `after` lists name only lower level numbers, which keeps the tour free of circles. The
// locked texts of levels 3 to 5 spell out `fans` by hand, so both need changing together.
const std::array<LevelInfo, kLevelCount>& levelTable() {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together. The designated fields must keep the order in which LevelInfo declares them, and a
    // LevelInfo field left out is zero or empty. An eighth record is refused until kLevelCount
    // grows, while a count raised without a record leaves a last entry with number 0 and an empty
    // key. A closestGap of 0 selects the easy gap of 31: the opening of level 1 puts Roja at 235,
    // 270 and 348, gaps of 35 and 78.
    static const std::array<LevelInfo, kLevelCount> table = {
        LevelInfo{
            .number = 1,
            .key = "lvl1_1",
            .band = "Sibaris",
            .song = "Somos",
            .club = "Pagesos",
            .lanes = 3,
            .launchesPerLane = {22, 26, 24, 0, 0},
            .totalLaunches = 72,
            .firstLaunch = 235,
            .lastLaunch = 2490,
            .jumpFrame = 2524,
            .resultsFrame = 2562,
            .fee = 100,
            .beats = 129,
            .cardEN = {"Level 1", "Group: Sibaris", "Song: Somos", "Club: Pagesos"},
            .cardES = {"Nivel 1", "Grupo: Sibaris", "Canción: Somos", "Club: Pagesos"},
            .tour =
                {
                    .gate = {60, 560, 110, 110},
                    .after = {},
                    .fans = 0,
                    .lockedES = "",
                    .lockedEN = "",
                    .offerES = "NIVEL 1! Sibaris te quiere contratar para tocar en Pagesos hoy "
                               "mismo!! Aceptas?",
                    .offerEN = "LEVEL 1! Sibaris wants you to play with them at Pagesos today!! Do "
                               "you agree?",
                },
            .bandPage =
                {
                    .group = "Sibaris",
                    .title = "Sibaris",
                    .cardFrame = 5,
                    .key = "sibaris",
                    .bioPath = "/m/bands/view/SIBARIS-2013-03-27",
                    .facebook = "https://social.example/facebook/sibaris",
                    .twitter = "https://social.example/twitter/sibaris",
                    .aboutES = "Rock festivo nacido en los bares de la costa: guitarras rápidas y "
                               "estribillos que canta todo el público.",
                    .aboutEN = "Party rock born in the bars of the coast: quick guitars and "
                               "choruses the whole crowd sings.",
                },
            .chart =
                {
                    .closestGap = 0,
                    .opening = {{235, Lane::Roja},
                                {270, Lane::Roja},
                                {288, Lane::Verde},
                                {323, Lane::Rosa},
                                {348, Lane::Roja}},
                },
            .cardTheme =
                {
                    .top = {40, 20, 70},
                    .bottom = {12, 8, 26},
                    .accent = {255, 178, 96},
                    .motif = CardMotif::Checker,
                },
            // 1 Sibaris: ska in G. Off-beat skank, walking bass, organ and a horn section.
            .style =
                {
                    .name = "ska",
                    .keyNote = 43,
                    .swing = 0.0,
                    .guitarProgram = kCleanGuitar,
                    .rhythmProgram = kCleanGuitar,
                    .bassProgram = kFingerBass,
                    .keysProgram = kOrgan,
                    .hornPrograms = {kTrumpet, kTrombone, kTenorSax},
                    .guitarLow = 55,
                    .drums = DrumFeel::Ska,
                    .bass = BassLine::Walking,
                    .comp = Comp::Skank,
                    .verse = {{0, Q::Major}, {5, Q::Major}, {7, Q::Major}, {5, Q::Major}},
                    .chorus = {{9, Q::Minor}, {5, Q::Major}, {0, Q::Major}, {7, Q::Major}},
                },
        },
        LevelInfo{
            .number = 2,
            .key = "lvl1_2",
            .band = "Rude City Riot",
            .song = "Victoria",
            .club = "",
            .lanes = 3,
            .launchesPerLane = {29, 39, 38, 0, 0},
            .totalLaunches = 106,
            .firstLaunch = 127,
            .lastLaunch = 3249,
            .jumpFrame = 3282,
            .resultsFrame = 3339,
            .fee = 100,
            .beats = 228,
            .cardEN = {"Level 2", "Group: Rude City Riot", "Song: Victoria"},
            .cardES = {"Nivel 2", "Grupo: Rude City Riot", "Canción: Victoria"},
            .tour =
                {
                    .gate = {300, 520, 110, 110},
                    .after = {},
                    .fans = 0,
                    .lockedES = "",
                    .lockedEN = "",
                    .offerES = "NIVEL 2! Rude City Riot te quiere contratar para tocar en un "
                               "concierto hoy mismo!! "
                               "Aceptas?",
                    .offerEN = "LEVEL 2! Rude City Riot wants you to play with them. Do you agree?",
                },
            .bandPage =
                {
                    .group = "Rude",
                    .title = "Rude City Riot",
                    .cardFrame = 4,
                    .key = "rude",
                    .bioPath = "/m/bands/view/RUDE-CITY-RIOT",
                    .facebook = "https://social.example/facebook/rudecityriot",
                    .twitter = "https://social.example/twitter/rudecityriot",
                    .aboutES = "Ska punk de barrio: metales a todo volumen, ritmo a contratiempo y "
                               "nadie quieto en la pista.",
                    .aboutEN = "Neighbourhood ska punk: horns at full blast, offbeat rhythm and "
                               "nobody standing still.",
                },
            .chart =
                {
                    .closestGap = 0,
                    .opening = {},
                },
            .cardTheme =
                {
                    .top = {70, 16, 36},
                    .bottom = {14, 6, 18},
                    .accent = {255, 90, 80},
                    .motif = CardMotif::Checker,
                },
            // 2 Rude City Riot: ska-punk in E. Skanked verses, driving power-chord choruses.
            .style =
                {
                    .name = "ska-punk",
                    .keyNote = 40,
                    .swing = 0.0,
                    .guitarProgram = kOverdriveGuitar,
                    .rhythmProgram = kOverdriveGuitar,
                    .bassProgram = kPickBass,
                    .keysProgram = kNone,
                    .hornPrograms = {kBrass, kTrumpet, kNone},
                    .guitarLow = 52,
                    .drums = DrumFeel::SkaPunk,
                    .bass = BassLine::RootEighths,
                    .comp = Comp::SkankThenPowerChords,
                    .verse = {{0, Q::Major}, {7, Q::Major}, {9, Q::Minor}, {5, Q::Major}},
                    .chorus = {{5, Q::Power}, {7, Q::Power}, {0, Q::Power}, {0, Q::Power}},
                },
        },
        LevelInfo{
            .number = 3,
            .key = "lvl2_1",
            .band = "G7 Jazz Ska Band",
            .song = "Black and White Diamond",
            .club = "",
            .lanes = 4,
            .launchesPerLane = {24, 47, 28, 48, 0},
            .totalLaunches = 147,
            .firstLaunch = 112,
            .lastLaunch = 3779,
            .jumpFrame = 3861,
            .resultsFrame = 3884,
            .fee = 150,
            .beats = 262,
            .cardEN = {"Level 3", "Group: G7 Jazz Ska Band", "Song: Black and White Diamond"},
            .cardES = {"Nivel 3", "Grupo: G7 Jazz Ska Band", "Canción: Black and White Diamond"},
            .tour =
                {
                    .gate = {90, 400, 110, 110},
                    .after = {1, 2},
                    .fans = 100,
                    .lockedES = "Necesitas haber superado los niveles 1 y 2 y tener 100 Fans",
                    .lockedEN =
                        "You need to complete first and second level first and have 100 Fans",
                    .offerES = "NIVEL 3! G7 Jazz Ska Band te quiere contratar para tocar en un "
                               "concierto hoy mismo!! "
                               "Aceptas?",
                    .offerEN =
                        "LEVEL 3! G7 Jazz Ska Band wants you to play with them. Do you agree?",
                },
            .bandPage =
                {
                    .group = "G7",
                    .title = "G7 Jazz Ska Band",
                    .cardFrame = 1,
                    .key = "G7",
                    .bioPath = "/m/bands/view/G7-JAZZ-SKA-BAND",
                    .facebook = "https://social.example/facebook/g7jazzskaband",
                    .twitter = "https://social.example/twitter/g7jazzskaband",
                    .aboutES = "Siete músicos entre el jazz y el ska: solos de saxo y trompeta "
                               "sobre un contrabajo que no para.",
                    .aboutEN = "Seven players between jazz and ska: sax and trumpet solos over a "
                               "double bass that never stops.",
                },
            .chart =
                {
                    .closestGap = 21,
                    .opening = {},
                },
            .cardTheme =
                {
                    .top = {16, 30, 80},
                    .bottom = {6, 8, 28},
                    .accent = {255, 200, 64},
                    .motif = CardMotif::Rays,
                },
            // 3 G7 Jazz Ska Band: jazz-ska in F. Swing, seventh chords, piano and brass.
            .style =
                {
                    .name = "jazz-ska",
                    .keyNote = 41,
                    .swing = 1.0 / 3.0,
                    .guitarProgram = kJazzGuitar,
                    .rhythmProgram = kJazzGuitar,
                    .bassProgram = kAcousticBass,
                    .keysProgram = kPiano,
                    .hornPrograms = {kTrumpet, kAltoSax, kTrombone},
                    .guitarLow = 53,
                    .drums = DrumFeel::JazzSwing,
                    .bass = BassLine::Walking,
                    .comp = Comp::JazzComp,
                    .verse = {{2, Q::Minor7}, {7, Q::Dom7}, {0, Q::Major7}, {9, Q::Dom7}},
                    .chorus = {{5, Q::Major7}, {10, Q::Dom7}, {4, Q::Minor7}, {9, Q::Dom7}},
                },
        },
        LevelInfo{
            .number = 4,
            .key = "lvl2_2",
            .band = "Mil siluetas",
            .song = "En la arena",
            .club = "Bar la Goleta",
            .lanes = 4,
            .launchesPerLane = {28, 51, 28, 43, 0},
            .totalLaunches = 150,
            .firstLaunch = 112,
            .lastLaunch = 3826,
            .jumpFrame = 3916,
            .resultsFrame = 3938,
            .fee = 150,
            .beats = 265,
            .cardEN = {"Level 4", "Group: Mil siluetas", "Song: En la arena",
                       "Club: Bar la Goleta"},
            .cardES = {"Nivel 4", "Grupo: Mil siluetas", "Canción: En la arena",
                       "Club: Bar la Goleta"},
            .tour =
                {
                    .gate = {290, 350, 110, 110},
                    .after = {1, 2},
                    .fans = 200,
                    .lockedES = "Necesitas haber superado los niveles 1 y 2 y tener 200 Fans",
                    .lockedEN =
                        "You need to complete first and second level first and have 200 Fans",
                    .offerES = "NIVEL 4! Mil Siluetas te quiere contratar para tocar en el bar La "
                               "Goleta hoy mismo!! "
                               "Aceptas?",
                    .offerEN = "LEVEL 4! Mil Siluetas wants you to play with them in bar La "
                               "Goleta. Do you agree?",
                },
            .bandPage =
                {
                    .group = "Siluetas",
                    .title = "Mil Siluetas",
                    .cardFrame = 3,
                    .key = "siluetas",
                    .bioPath = "/m/bands/view/Mil-Siluetas",
                    .facebook = "https://social.example/facebook/milsiluetas",
                    .twitter = "https://social.example/twitter/milsiluetas",
                    .aboutES =
                        "Pop de guitarras luminosas y letras que se cantan a la primera escucha.",
                    .aboutEN =
                        "Bright guitar pop with lyrics you can sing along to on the first listen.",
                },
            .chart =
                {
                    .closestGap = 21,
                    .opening = {},
                },
            .cardTheme =
                {
                    .top = {96, 36, 96},
                    .bottom = {40, 16, 40},
                    .accent = {255, 160, 90},
                    .motif = CardMotif::Sunset,
                },
            // 4 Mil siluetas: pop in C. Bright piano in straight eighths.
            .style =
                {
                    .name = "pop",
                    .keyNote = 36,
                    .swing = 0.0,
                    .guitarProgram = kSteelGuitar,
                    .rhythmProgram = kNylonGuitar,
                    .bassProgram = kFingerBass,
                    .keysProgram = kBrightPiano,
                    .hornPrograms = {kNone, kNone, kNone},
                    .guitarLow = 55,
                    .drums = DrumFeel::Pop,
                    .bass = BassLine::PopSyncopated,
                    .comp = Comp::StraightKeys,
                    .verse = {{9, Q::Minor}, {5, Q::Major}, {0, Q::Major}, {7, Q::Major}},
                    .chorus = {{0, Q::Major}, {7, Q::Major}, {9, Q::Minor}, {5, Q::Major}},
                },
        },
        LevelInfo{
            .number = 5,
            .key = "lvl3_1",
            .band = "Underneed",
            .song = "Hurricane",
            .club = "",
            .lanes = 5,
            .launchesPerLane = {56, 54, 65, 42, 33},
            .totalLaunches = 250,
            .firstLaunch = 184,
            .lastLaunch = 3456,
            .jumpFrame = 3650,
            .resultsFrame = 3672,
            .fee = 250,
            .beats = 297,
            .cardEN = {"Level 5", "Group: Underneed", "Song: Hurricane"},
            .cardES = {"Nivel 5", "Grupo: Underneed", "Canción: Hurricane"},
            .tour =
                {
                    .gate = {70, 220, 110, 110},
                    .after = {3, 4},
                    .fans = 1000,
                    .lockedES = "Necesitas haber superado el resto de niveles y tener 1000 Fans",
                    .lockedEN = "You need to complete all other levels and have 1000 Fans",
                    .offerES = "NIVEL 5! Underneed te quiere contratar para tocar en un concierto "
                               "hoy mismo!! Aceptas?",
                    .offerEN = "LEVEL 5! Underneed wants you to play with them. Do you agree?",
                },
            .bandPage =
                {
                    .group = "Under",
                    .title = "Underneed",
                    .cardFrame = 6,
                    .key = "underneed",
                    .bioPath = "/m/bands/view/UNDERNEED",
                    .facebook = "https://social.example/facebook/underneed",
                    .twitter = "https://social.example/twitter/underneed",
                    .aboutES = "Rock duro de riffs pesados y batería sin tregua, hecho para los "
                               "escenarios grandes.",
                    .aboutEN =
                        "Hard rock of heavy riffs and relentless drums, made for the big stages.",
                },
            .chart =
                {
                    .closestGap = 11,
                    .opening = {},
                },
            .cardTheme =
                {
                    .top = {60, 14, 20},
                    .bottom = {12, 6, 12},
                    .accent = {255, 120, 40},
                    .motif = CardMotif::Bolts,
                },
            // 5 Underneed: rock in E. Power chords and heavy drums.
            .style =
                {
                    .name = "rock",
                    .keyNote = 40,
                    .swing = 0.0,
                    .guitarProgram = kOverdriveGuitar,
                    .rhythmProgram = kDistortionGuitar,
                    .bassProgram = kPickBass,
                    .keysProgram = kNone,
                    .hornPrograms = {kNone, kNone, kNone},
                    .guitarLow = 52,
                    .drums = DrumFeel::Rock,
                    .bass = BassLine::RootEighths,
                    .comp = Comp::PowerChords,
                    .verse = {{0, Q::Power}, {8, Q::Power}, {10, Q::Power}, {0, Q::Power}},
                    .chorus = {{0, Q::Power}, {3, Q::Power}, {10, Q::Power}, {5, Q::Power}},
                },
        },
        LevelInfo{
            .number = 6,
            .key = "lvl3_2",
            .band = "Lower Coast Skies",
            .song = "So lost",
            .club = "",
            .lanes = 5,
            .launchesPerLane = {79, 61, 21, 41, 55},
            .totalLaunches = 257,
            .firstLaunch = 105,
            .lastLaunch = 3330,
            .jumpFrame = 3517,
            .resultsFrame = 3539,
            .fee = 250,
            .beats = 322,
            .cardEN = {"Level 6", "Group: Lower Coast Skies", "Song: So lost"},
            .cardES = {"Nivel 6", "Grupo: Lower Coast Skies", "Canción: So Lost"},
            .tour =
                {
                    .gate = {270, 180, 110, 110},
                    .after = {5},
                    .fans = 0,
                    .lockedES = "Necesitas haber superado el resto de niveles y tener 1000 Fans",
                    .lockedEN = "You need to complete all other levels and have 1000 Fans",
                    .offerES = "NIVEL 6! Lower Coast Skies te quiere contratar para tocar en un "
                               "concierto hoy mismo!! "
                               "Aceptas?",
                    .offerEN =
                        "LEVEL 6! Lower Coast Skies wants you to play with them. Do you agree?",
                },
            .bandPage =
                {
                    .group = "Lower",
                    .title = "Lower Coast Skies",
                    .cardFrame = 2,
                    .key = "lower",
                    .bioPath = "/m/bands/view/LOWER-COAST-SKIES",
                    .facebook = "https://social.example/facebook/lowercoastskies",
                    .twitter = "https://social.example/twitter/lowercoastskies",
                    .aboutES = "Indie de guitarras limpias: canciones que empiezan en calma y "
                               "acaban en tormenta.",
                    .aboutEN = "Clean-guitar indie: songs that start calm and end in a storm.",
                },
            .chart =
                {
                    .closestGap = 10,
                    .opening = {},
                },
            .cardTheme =
                {
                    .top = {14, 40, 84},
                    .bottom = {8, 10, 34},
                    .accent = {150, 200, 255},
                    .motif = CardMotif::Sky,
                },
            // 6 Lower Coast Skies: indie in D. Clean arpeggios, electric piano.
            .style =
                {
                    .name = "indie",
                    .keyNote = 38,
                    .swing = 0.0,
                    .guitarProgram = kCleanGuitar,
                    .rhythmProgram = kCleanGuitar,
                    .bassProgram = kFingerBass,
                    .keysProgram = kElectricPiano,
                    .hornPrograms = {kNone, kNone, kNone},
                    .guitarLow = 57,
                    .drums = DrumFeel::Indie,
                    .bass = BassLine::Sustained,
                    .comp = Comp::Arpeggios,
                    .verse = {{0, Q::Major7}, {4, Q::Minor7}, {9, Q::Minor7}, {5, Q::Major7}},
                    .chorus = {{5, Q::Major}, {0, Q::Major}, {7, Q::Major}, {9, Q::Minor}},
                },
        },
        LevelInfo{
            .number = 7,
            .key = "lvl2_3",
            .band = "Abraxaz",
            .song = "Seee",
            .club = "",
            .lanes = 4,
            .launchesPerLane = {39, 65, 84, 52, 0},
            .totalLaunches = 240,
            .firstLaunch = 112,
            .lastLaunch = 3069,
            .jumpFrame = 3130,
            .resultsFrame = 3152,
            .fee = 400,
            .beats = 329,
            .cardEN = {"Level 7", "Group: Abraxaz", "Song: Seee"},
            .cardES = {"Nivel 7", "Grupo: Abraxaz", "Canción: Seee"},
            .tour =
                {
                    .gate = {185, 92, 110, 88},
                    .after = {6},
                    .fans = 0,
                    .lockedES =
                        "Nivel extra! Necesitas haber superado todos los niveles anteriores",
                    .lockedEN = "Bonus level! You need to complete all previous levels",
                    .offerES = "NIVEL 7! Abraxaz te quiere contratar para tocar en un concierto "
                               "hoy mismo!! Aceptas?",
                    .offerEN = "LEVEL 7! Abraxaz wants you to play with them. Do you agree?",
                },
            .bandPage =
                {
                    .group = "Abraxaz",
                    .title = "Abraxaz",
                    .cardFrame = 7,
                    .key = "Abraxaz",
                    .bioPath = "/m/bands/view/ABRAXAZ",
                    .facebook = "https://social.example/facebook/abraxaz",
                    .twitter = "https://social.example/twitter/abraxaz",
                    .aboutES = "Punk rápido y directo: tres acordes, mucha energía y ni un segundo "
                               "de descanso.",
                    .aboutEN = "Fast, straight punk: three chords, lots of energy and not a "
                               "second's rest.",
                },
            .chart =
                {
                    .closestGap = 9,
                    .opening = {},
                },
            .cardTheme =
                {
                    .top = {30, 50, 24},
                    .bottom = {10, 10, 14},
                    .accent = {230, 60, 200},
                    .motif = CardMotif::Splatter,
                },
            // 7 Abraxaz: punk in A. Fast distorted downstrokes.
            .style =
                {
                    .name = "punk",
                    .keyNote = 45,
                    .swing = 0.0,
                    .guitarProgram = kDistortionGuitar,
                    .rhythmProgram = kDistortionGuitar,
                    .bassProgram = kPickBass,
                    .keysProgram = kNone,
                    .hornPrograms = {kNone, kNone, kNone},
                    .guitarLow = 52,
                    .drums = DrumFeel::Punk,
                    .bass = BassLine::RootEighths,
                    .comp = Comp::PowerChords,
                    .verse = {{0, Q::Power}, {5, Q::Power}, {7, Q::Power}, {0, Q::Power}},
                    .chorus = {{0, Q::Power}, {7, Q::Power}, {9, Q::Power}, {5, Q::Power}},
                },
        },
    };
    // Handing out a reference costs nothing per call and gives every caller the same records at
    // the same addresses until the program ends. The two lookups depend on this: a pointer to an
    // element stays good after they return. A caller that stores the result in a plain `auto`
    // copies all seven records, vectors included, and pointers into that copy last only as long as
    // the copy does.
    return table;
}

// Derives the name from the key and not from the level's number, so level 7 with key `lvl2_3` gets
// `mLvl2_3`. The result is a new string owned by the caller, unlike the views stored in the
// record.
std::string gateName(const LevelInfo& level) {
    // substr(3) drops the three letters `lvl` and keeps the rest, so `lvl1_2` leaves `1_2` and the
    // result is `mLvl1_2`. The prefix is cut by length and not compared, so a key that began with
    // three other letters would lose those instead. A key shorter than three characters makes
    // substr throw std::out_of_range. The explicit std::string is there because substr on a view
    // gives another view, which is turned into a string before it is joined to the literal.
    return "mLvl" + std::string(level.key.substr(3));
}

// Finds a record by trying the keys one after another; with seven records this needs no index. The
// pointer belongs to the table, so the caller must not delete it and may keep it for the rest of
// the run.
const LevelInfo* levelByKey(std::string_view key) {
    // The loop variable has to be a reference. With a plain `auto` each turn would copy the
    // record, and the address returned below would point at a local that is gone once the function
    // ends.
    for (const auto& level : levelTable()) {
        // Only the whole key matches, letter case included: `lvl2_3` is found at the last record,
        // while `lvl2` or `LVL2_3` is not found at all. Keys must stay unique, since the first
        // match ends the search and a second record with the same key could never be reached
        // through here.
        if (level.key == key) return &level;
    }
    // An unknown or empty key is an ordinary answer here and raises no error, so the caller has to
    // test the pointer before using it, above all when the key came from outside the program.
    return nullptr;
}

// Goes from a frame of the band card back to the level, which the frame number alone does not
// tell: frame 1 belongs to level 3 and frame 5 to level 1. Using the frame as a level number or as
// an index into the table would pick the wrong band for most frames.
const LevelInfo* levelByCardFrame(int frame) {
    for (const auto& level : levelTable()) {
        // The records use the frames 1 to 7 once each, so at most one can match. A new level needs
        // a frame of its own; if two shared one, the level that comes first in the table would be
        // returned for both.
        if (level.bandPage.cardFrame == frame) return &level;
    }
    // Frame 0, a negative frame or one above 7 ends up here, because no record carries such a
    // number. The caller gets a null pointer and must check it before reading the band's page.
    return nullptr;
}

// Picks the record's list of lines for the language and joins them into one string. The lines are
// taken as they are written in the table: the club line of levels 1 and 4 is an entry of the card
// lists and is not made from `club`, so changing a band, song or club in the record does not
// change its card.
std::string songCard(const LevelInfo& level, std::string_view idioma) {
    // A pointer lets the choice be made without copying a vector, and its null value doubles as
    // the mark that no language matched. It points into `level`, which has to stay alive only
    // until this function returns.
    const std::vector<std::string_view>* lines = nullptr;
    // The codes are compared exactly, so `en` in small letters is not taken for English. The two
    // tests cannot both be true, which makes their order unimportant. A further language needs its
    // own list in LevelInfo and its own test here.
    if (idioma == "EN") lines = &level.cardEN;
    if (idioma == "ES") lines = &level.cardES;
    // This has to come before the loop, which reads through the pointer. There is no fallback to
    // the other language: the caller receives an empty string, the same result as for a record
    // whose list has no lines, so the two cases cannot be told apart from outside.
    if (lines == nullptr) return {};
    std::string card;
    // The number of lines differs between levels, four with a club line and three without, so the
    // loop goes by the list's size and not by a fixed count. An empty list skips it and leaves the
    // card empty.
    for (std::size_t i = 0; i < lines->size(); ++i) {
        // The separator goes before each line except the first, so the card neither starts nor
        // ends with an empty line. For level 2 in English the three lines `Level 2`, `Group: Rude
        // City Riot` and `Song: Victoria` get two separators. It is a lone carriage return, so
        // code that splits the card at a line feed would see a single line.
        if (i > 0) card += '\r';
        card += (*lines)[i];
    }
    // The card is a string of its own, holding copies of the characters, so the caller may change
    // or keep it without touching the table.
    return card;
}

}  // namespace gira
