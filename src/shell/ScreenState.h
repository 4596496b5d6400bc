// The values one screen hands to a later one. Each belongs to the screen that chooses it: that
// screen clears it on entry, a later one reads it.
#pragma once

#include <functional>
#include <string>

#include "shell/ScreenIds.h"

namespace gira {

struct ScreenState {
    std::string level;  // the LevelKey of the tour's contract offer in progress ("tour")
    std::string lev;    // the chosen ranking, a LevelKey or "total" ("menuRanking" -> "ranking")
    std::string group;  // the band chosen on the artists menu ("menuArtistas" -> "infoArtistas")
    std::string club;   // the club whose link was tapped ("menuClubs")
    // Plays a replay's text in its level, as watched (nothing paid, nothing sent), and comes back
    // to `backTo` from its results; false when the text is no replay of a level as this game has
    // it. Set by whoever can play one; empty: replays cannot be watched.
    std::function<bool(const std::string& replay, ScreenId backTo)> watch;
};

}  // namespace gira
