// The calibration's beat as sound: a muted-guitar pluck over a side stick on every beat, the
// first of each bar louder, on the game's own instruments; the grid's rests are silent.
#pragma once

#include "calibrate/TapOffset.h"
#include "platform/MusicScore.h"

namespace gira {

// Beat k sounds at grid.first + k * grid.period from the score's start, but for the grid's rests.
MusicScore composeClickTrack(const TapBeats& grid);

}  // namespace gira
