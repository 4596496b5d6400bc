// How late a player's taps come on a steady beat: each tap's distance from its beat, the strays
// dropped, and a trimmed mean of the rest; refused when the taps are too few, too uneven, or fit
// the beat at more than one lateness.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/Time.h"

namespace gira {

struct TapBeats {
    TimeUs first = 0;   // the first beat's moment
    TimeUs period = 0;  // between beats
    int beats = 0;      // how many beats the grid has (silent ones included)
    // With a bar of n beats, the last beat of every bar is silent (0: every beat sounds). The
    // rests tell one lateness from another a whole beat later.
    int bar = 0;
};

// Whether beat k of the grid sounds (or flashes).
bool sounds(const TapBeats& grid, int k);
// How many of the grid's beats sound.
int soundedBeats(const TapBeats& grid);

// Why taps give no figure.
enum class TapRefusal {
    None,       // a figure
    TooFew,     // fewer than kLeastCountedTaps near the beat
    TooUneven,  // the counted taps spread more than kMostSpread, or too many were strays
    Ambiguous,  // the taps fit the beat at two latenesses (or beyond the range searched)
};

struct TapOffset {
    std::optional<int> millis;  // how late the taps came on average; nothing when refused
    int used = 0;               // taps that counted
    int dropped = 0;            // taps too far from the others, or outside the beats
    int spreadMs = 0;           // the counted taps' standard deviation, whole milliseconds
    TapRefusal refused = TapRefusal::TooFew;
};

// Fewer taps than this near the beat give no figure.
constexpr int kLeastCountedTaps = 8;
// A tap this far from the taps' median is a stray (a slip, a double tap).
constexpr TimeUs kStrayDistance = millis(120);
// Counted taps whose standard deviation is above this are too uneven to tell a lateness: a
// steady player's taps spread 10 to 35 ms, taps at random about 70 ms within the stray distance.
constexpr TimeUs kMostSpread = millis(50);
// Taps are too uneven, too, when more than one in this many of those near the beats are strays
// (a third: a few slips pass, taps at random leave about two in three).
constexpr int kMostStraysOf = 3;

// A tap belongs to the beat it follows by up to three quarters of a beat (or precedes by up to a
// quarter): delays are late far more often than early. Taps before the first beat's window or
// after the last's do not count.
TapOffset tapOffset(const TapBeats& grid, std::span<const TimeUs> taps);

// The lateness from `least` to `most` (which may span several beats) at which the most taps lie
// near a sounding beat of a grid with rests; each tap then belongs to the sounding beat nearest
// to it less that lateness. Refused as Ambiguous when another lateness at least a quarter beat
// away fits more than three quarters as many taps (a lateness outside the range fits only its
// aliases a beat or a bar away, all alike).
TapOffset tapOffsetWithin(const TapBeats& grid, std::span<const TimeUs> taps, TimeUs least,
                          TimeUs most);

}  // namespace gira
