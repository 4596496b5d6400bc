// The musical character of each band's song: instruments, key, chord progressions and the
// patterns the composer plays them with.
#pragma once

#include <string_view>
#include <vector>

namespace gira {

// General MIDI programs the styles use, counted from 0.
namespace gm {
constexpr int kNylonGuitar = 24, kSteelGuitar = 25, kJazzGuitar = 26, kCleanGuitar = 27,
              kOverdriveGuitar = 29, kDistortionGuitar = 30;
constexpr int kAcousticBass = 32, kFingerBass = 33, kPickBass = 34;
constexpr int kPiano = 0, kBrightPiano = 1, kElectricPiano = 4, kOrgan = 17;
constexpr int kTrumpet = 56, kTrombone = 57, kTenorSax = 66, kAltoSax = 65, kBrass = 61;
constexpr int kNone = -1;
}  // namespace gm

enum class ChordQuality { Major, Minor, Dom7, Major7, Minor7, Power };

struct Chord {
    int root;  // semitones above the song's key note
    ChordQuality quality;
    friend bool operator==(const Chord&, const Chord&) = default;
};

// Semitones of a chord's tones above its root, lowest first.
std::vector<int> chordIntervals(ChordQuality quality);

enum class DrumFeel { Ska, SkaPunk, JazzSwing, Pop, Rock, Indie, Punk };
enum class BassLine { Walking, RootEighths, PopSyncopated, Sustained };
enum class Comp { Skank, SkankThenPowerChords, JazzComp, StraightKeys, PowerChords, Arpeggios };

struct SongStyle {
    std::string_view name;
    int keyNote;        // MIDI note of the key's root in the bass octave
    double swing;       // 0 straight; 1/3 delays every off-beat eighth to a triplet
    int guitarProgram;  // the charted notes
    int rhythmProgram;  // skank, power chords or arpeggios
    int bassProgram;
    int keysProgram;      // -1: no keys
    int hornPrograms[3];  // -1: none
    int guitarLow;        // lowest MIDI note the charted guitar plays
    DrumFeel drums;
    BassLine bass;
    Comp comp;
    std::vector<Chord> verse;  // one chord per bar, repeated
    std::vector<Chord> chorus;
};

// The style of level `levelNumber` (its record's); numbers outside the table give the first.
const SongStyle& songStyle(int levelNumber);

}  // namespace gira
