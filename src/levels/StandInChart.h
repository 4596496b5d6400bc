// A chart laid on a level's beat grid with the level's lanes and launch count, for listening to
// and testing a song whose chart file is not at hand.
#pragma once

#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"

namespace gira {

// Starts at the level's first launch and ends at its last; launches fall on whole or half beats,
// lanes cycle with a phrase-shaped density, frames strictly increase.
NoteChart standInChart(const LevelInfo& level);

}  // namespace gira
