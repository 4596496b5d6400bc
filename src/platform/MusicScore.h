// A piece of music as timed MIDI-like notes: what the composer writes and the synthesizer plays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Time.h"

namespace gira {

// MIDI channel 10 (9 counted from 0) plays the General MIDI drum kit: `note` picks the drum.
constexpr int kDrumChannel = 9;
constexpr int kMidiChannels = 16;

struct NoteEvent {
    TimeUs time;      // from the piece's start; a song starts at the stage's frame 1
    TimeUs duration;  // until the key is released (the instrument may ring on a little)
    int channel;      // 0..15
    int program;      // General MIDI program 0..127; ignored on the drum channel
    int note;         // MIDI key 0..127
    int velocity;     // 1..127
    friend bool operator==(const NoteEvent&, const NoteEvent&) = default;
};

// Per-channel mixer settings, sent once before the first note (MIDI controllers 7, 10, 91).
struct ChannelMix {
    int volume = 100;
    int pan = 64;
    int reverb = 30;
    friend bool operator==(const ChannelMix&, const ChannelMix&) = default;
};

struct MusicScore {
    std::vector<NoteEvent> events;  // sorted by time
    TimeUs length = 0;              // the piece's end: rendering stops here
    std::array<ChannelMix, kMidiChannels> mix{};
    // Applied to the rendered samples: the piece's trim to its loudness target.
    double gainDb = 0;
    friend bool operator==(const MusicScore&, const MusicScore&) = default;
};

}  // namespace gira
