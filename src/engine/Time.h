// Time in the game: microseconds on the run's clock, and the display tick grid.
#pragma once

#include <cstdint>

namespace gira {

using TimeUs = std::int64_t;

constexpr TimeUs kMicrosPerMilli = 1000;
constexpr TimeUs kMicrosPerSecond = 1000000;

// Every clip advances one frame per display tick; every frame number of the game counts these.
constexpr int kTicksPerSecond = 24;

// Start time of display tick n, counted from the tick grid's origin. Exact integer arithmetic,
// so tick n is always at the same microsecond however long the run is.
constexpr TimeUs tickTime(std::int64_t n) {
    return n * kMicrosPerSecond / kTicksPerSecond;
}

// Number of ticks that have started by time t (tick 0 at t = 0): the n with tickTime(n) <= t.
// tickTime rounds down, so tick n has started exactly from tickTime(n) on.
constexpr std::int64_t ticksStartedBy(TimeUs t) {
    return t < 0 ? 0 : ((t + 1) * kTicksPerSecond + kMicrosPerSecond - 1) / kMicrosPerSecond;
}

// How far t lies from `last` towards `next` (two tick times), 0..1: where a moving clip is drawn
// between its frames, and where a tap finds its note.
constexpr double phaseBetween(TimeUs last, TimeUs next, TimeUs t) {
    if (next <= last || t <= last) return 0.0;
    if (t >= next) return 1.0;
    return static_cast<double>(t - last) / static_cast<double>(next - last);
}

constexpr TimeUs millis(std::int64_t ms) {
    return ms * kMicrosPerMilli;
}

}  // namespace gira
