#include "levels/MenuTheme.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "levels/SongStyle.h"

namespace gira {

namespace {
// The channels, as the songs use them.
constexpr int kRhythm = 1, kBass = 2, kKeys = 3, kHorn = 5;
// General MIDI drums.
constexpr int kKick = 36, kRim = 37, kHat = 42, kOpenHat = 46;

class ThemeWriter {
  public:
    explicit ThemeWriter(MusicScore& score) : score_(score) {}
    TimeUs beatTime(double beat) const {
        return static_cast<TimeUs>(std::llround(beat * 60e6 / kMenuThemeBpm));
    }
    // A note from `beat` lasting `beats`, cut at the loop's end.
    void note(int channel, int program, double beat, double beats, int key, int velocity) {
        const TimeUs begin = beatTime(beat);
        const TimeUs end = std::min(beatTime(beat + beats), score_.length);
        if (begin >= score_.length || end <= begin) return;
        score_.events.push_back({begin, end - begin, channel, program, key, velocity});
    }

  private:
    MusicScore& score_;
};
}  // namespace

MusicScore composeMenuTheme() {
    const SongStyle& style = songStyle(1);
    MusicScore score;
    constexpr int kBeats = 4;
    ThemeWriter w(score);
    score.length = w.beatTime(kMenuThemeBars * kBeats);
    // I - vi - IV - V, twice; the second time the turnaround leans back to the top.
    const std::array<Chord, kMenuThemeBars> bars = {{{0, ChordQuality::Major},
                                                     {9, ChordQuality::Minor},
                                                     {5, ChordQuality::Major},
                                                     {7, ChordQuality::Major},
                                                     {0, ChordQuality::Major},
                                                     {9, ChordQuality::Minor},
                                                     {5, ChordQuality::Major},
                                                     {7, ChordQuality::Dom7}}};
    const int key = style.keyNote;  // the bass octave
    for (int bar = 0; bar < kMenuThemeBars; ++bar) {
        const double b0 = bar * kBeats;
        const Chord& chord = bars[static_cast<std::size_t>(bar)];
        const std::vector<int> tones = chordIntervals(chord.quality);
        const int root = key + chord.root;
        // Walking bass: root, third, fifth, then a step towards the next bar's root.
        const Chord& next = bars[static_cast<std::size_t>((bar + 1) % kMenuThemeBars)];
        const int nextRoot = key + next.root;
        const int approach = nextRoot + (nextRoot > root ? -1 : 1);
        const std::array<int, 4> walk = {root, root + tones[1], root + tones[2], approach};
        for (int beat = 0; beat < kBeats; ++beat) {
            w.note(kBass, style.bassProgram, b0 + beat, 0.9, walk[static_cast<std::size_t>(beat)],
                   beat == 0 ? 92 : 78);
        }
        // The skank and the organ's bubble on every off-beat.
        for (int beat = 0; beat < kBeats; ++beat) {
            for (int t : tones) {
                w.note(kRhythm, style.rhythmProgram, b0 + beat + 0.5, 0.22, root + 24 + t, 62);
                w.note(kKeys, style.keysProgram, b0 + beat + 0.5, 0.3, root + 12 + t, 44);
            }
        }
        // Drums: a soft one-drop — kick and rim on three, closed hats, an open hat to turn.
        w.note(kDrumChannel, 0, b0 + 2, 0.25, kKick, 84);
        w.note(kDrumChannel, 0, b0 + 2, 0.25, kRim, 70);
        for (int eighth = 0; eighth < 2 * kBeats; ++eighth) {
            const bool turn = bar % 4 == 3 && eighth == 7;
            w.note(kDrumChannel, 0, b0 + eighth * 0.5, 0.25, turn ? kOpenHat : kHat,
                   eighth % 2 == 0 ? 54 : 40);
        }
    }
    // The horn's tune: a call over the first four bars, its answer over the last four, from the
    // chords' tones an octave and a fifth above the bass.
    struct TuneNote {
        double beat, beats;
        int semitones;  // above the key's root, two octaves up
    };
    static constexpr TuneNote kTune[] = {
        {0, 1.5, 7},  {1.5, 0.5, 9},  {2, 2, 11},  {4.5, 0.5, 9},   {5, 1, 7},  {6, 2, 4},
        {8, 1.5, 9},  {9.5, 0.5, 7},  {10, 2, 5},  {12, 1, 2},      {13, 1, 4}, {14, 2, 7},
        {16, 1.5, 7}, {17.5, 0.5, 9}, {18, 2, 12}, {20.5, 0.5, 11}, {21, 1, 9}, {22, 2, 7},
        {24, 1, 5},   {25, 1, 9},     {26, 2, 12}, {28, 1, 11},     {29, 1, 5}, {30, 1.5, 2},
    };
    for (const TuneNote& n : kTune) {
        w.note(kHorn, style.hornPrograms[0], n.beat, n.beats * 0.92, key + 24 + n.semitones, 70);
    }
    std::sort(score.events.begin(), score.events.end(),
              [](const NoteEvent& a, const NoteEvent& b) { return a.time < b.time; });
    // Quiet on the whole: the menus' music is a background.
    score.mix[kBass] = {70, 64, 20};
    score.mix[kRhythm] = {50, 44, 30};
    score.mix[kKeys] = {44, 84, 30};
    score.mix[kHorn] = {56, 64, 40};
    score.mix[kDrumChannel] = {60, 64, 20};
    // At the songs' loudness, -23 LUFS integrated (see kSongTrimDb in SongComposer.cpp).
    score.gainDb = 8.31;
    return score;
}

}  // namespace gira
