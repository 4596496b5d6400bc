// How late a player's taps come on a steady beat: each tap's distance from its beat, the strays
// dropped, and a trimmed mean of the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/Time.h"

namespace gira {

struct TapBeats {
    TimeUs first = 0;   // the first beat's moment
    TimeUs period = 0;  // between beats
    int beats = 0;      // how many sound or flash
};

struct TapOffset {
    std::optional<int> millis;  // how late the taps came on average; nothing with too few
    int used = 0;               // taps that counted
    int dropped = 0;            // taps too far from the others, or outside the beats
};

// Fewer taps than this near the beat give no figure.
constexpr int kLeastCountedTaps = 8;
// A tap this far from the taps' median is a stray (a slip, a double tap).
constexpr TimeUs kStrayDistance = millis(120);

// A tap belongs to the beat it follows by up to three quarters of a beat (or precedes by up to a
// quarter): delays are late far more often than early. Taps before the first beat's window or
// after the last's do not count.
TapOffset tapOffset(const TapBeats& grid, std::span<const TimeUs> taps);

}  // namespace gira
