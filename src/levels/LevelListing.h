// The level table as text, for the tools that work from the game's levels (the chart generator,
// the gallery): `gira --list-levels` prints it.
#pragma once

#include <string>

namespace gira {

// A header line starting with "#", then one line per level in level order, fields separated by
// tabs: number, key, band, song, launches per lane (comma-separated, the level's lanes only),
// first launch, last launch, jump frame, results frame, beats, closest same-lane gap (0: none of
// its own) and the fixed opening ("<frame> <Lane>" comma-separated; "-" when there is none).
std::string levelListing();

}  // namespace gira
