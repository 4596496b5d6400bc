// The musical character of each band's song: instruments, key, chord progressions and the
// patterns the composer plays them with.
#pragma once

#include <string_view>
#include <vector>

namespace gira {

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

// Level number 1..7; numbers outside give the first style.
const SongStyle& songStyle(int levelNumber);

}  // namespace gira
