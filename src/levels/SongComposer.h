// Composes a level's song from its data: the beat grid sets the tempo, the chart's density
// shapes verses and choruses, and every charted note gets a guitar note when it reaches its
// target, pitched by lane within the chord of the moment.
#pragma once

#include <vector>

#include "engine/Time.h"
#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"
#include "levels/SongStyle.h"
#include "platform/MusicScore.h"

namespace gira {

// The song's channels; the charted guitar has a channel of its own.
constexpr int kGuitarChannel = 0;
constexpr int kRhythmChannel = 1;
constexpr int kBassChannel = 2;
constexpr int kKeysChannel = 3;
constexpr int kPadChannel = 4;
constexpr int kHornChannels[3] = {5, 6, 7};

enum class SongSection { Intro, Verse, Chorus, Breakdown, Outro, Final };

// A stretch of the song under one chord.
struct ChordSpan {
    TimeUs begin;
    TimeUs end;
    Chord chord;
    SongSection section;
};

struct ComposedSong {
    MusicScore score;
    const SongStyle* style = nullptr;
    double bpm = 0;
    std::vector<ChordSpan> chords;  // in time order, covering the song up to its final chord
};

// The moment a charted note's guitar note sounds: its note is centred on its target.
constexpr TimeUs targetTimeOfLaunch(int frame) {
    return tickTime(targetTickOfLaunch(frame));
}
// The stage time of the results frame; the song's final chord rings until then.
constexpr TimeUs resultsTimeOf(const LevelInfo& level) {
    return tickTime(tickOfFrame(level.resultsFrame));
}

// Deterministic: the same level and chart always give the same score. Any chart works, also one
// off the level's beat grid (its notes then take the chord of the bar they fall in).
ComposedSong composeSong(const LevelInfo& level, const NoteChart& chart);

}  // namespace gira
