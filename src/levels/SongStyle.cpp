#include "levels/SongStyle.h"

#include "levels/LevelInfo.h"

#include <array>

namespace gira {

std::vector<int> chordIntervals(ChordQuality quality) {
    switch (quality) {
        case ChordQuality::Major:
            return {0, 4, 7};
        case ChordQuality::Minor:
            return {0, 3, 7};
        case ChordQuality::Dom7:
            return {0, 4, 7, 10};
        case ChordQuality::Major7:
            return {0, 4, 7, 11};
        case ChordQuality::Minor7:
            return {0, 3, 7, 10};
        case ChordQuality::Power:
            return {0, 7};
    }
    return {0, 4, 7};
}

namespace {

using Q = ChordQuality;

// General MIDI programs, counted from 0.
constexpr int kNylonGuitar = 24, kSteelGuitar = 25, kJazzGuitar = 26, kCleanGuitar = 27,
              kOverdriveGuitar = 29, kDistortionGuitar = 30;
constexpr int kAcousticBass = 32, kFingerBass = 33, kPickBass = 34;
constexpr int kPiano = 0, kBrightPiano = 1, kElectricPiano = 4, kOrgan = 17;
constexpr int kTrumpet = 56, kTrombone = 57, kTenorSax = 66, kAltoSax = 65, kBrass = 61;
constexpr int kNone = -1;

const std::array<SongStyle, kLevelCount>& styles() {
    static const std::array<SongStyle, kLevelCount> table = {{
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
         {{9, Q::Minor}, {5, Q::Major}, {0, Q::Major}, {7, Q::Major}}},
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
         {{5, Q::Power}, {7, Q::Power}, {0, Q::Power}, {0, Q::Power}}},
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
         {{5, Q::Major7}, {10, Q::Dom7}, {4, Q::Minor7}, {9, Q::Dom7}}},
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
         {{0, Q::Major}, {7, Q::Major}, {9, Q::Minor}, {5, Q::Major}}},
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
         {{0, Q::Power}, {3, Q::Power}, {10, Q::Power}, {5, Q::Power}}},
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
         {{5, Q::Major}, {0, Q::Major}, {7, Q::Major}, {9, Q::Minor}}},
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
         {{0, Q::Power}, {7, Q::Power}, {9, Q::Power}, {5, Q::Power}}},
    }};
    return table;
}

}  // namespace

const SongStyle& songStyle(int levelNumber) {
    const auto& table = styles();
    if (levelNumber < 1 || levelNumber > static_cast<int>(table.size())) return table[0];
    return table[static_cast<std::size_t>(levelNumber - 1)];
}

}  // namespace gira
