// The menus' music: a short club theme in the first band's ska style (walking bass, off-beat
// skank and organ, a soft horn tune), written to loop seamlessly and to sit quietly under the
// game's sound effects.
#pragma once

#include "platform/MusicScore.h"

namespace gira {

// Bars of the loop and its tempo.
constexpr int kMenuThemeBars = 8;
constexpr double kMenuThemeBpm = 96;

// Deterministic. Every note ends by the score's length, so the loop's seam is clean.
MusicScore composeMenuTheme();

}  // namespace gira
