// The tour map: a gate per level (locked, playable, completed) set from the profile's level
// flags and fans, their locked messages, and the contract offer that leads into a level.
#pragma once

#include <string_view>

#include "levels/TourRule.h"
#include "platform/Value.h"

namespace gira {

class ScreenContext;
struct LevelInfo;

// A gate's state (gateState, levels/TourRule.h) is the level's tour stop read from the level
// flags and the fans: the levels before it and the fans it needs.
// The locked message of a level's gate ("" for levels 1 and 2, which are never locked).
std::string_view lockedMessage(const LevelInfo& level, std::string_view idioma);
// The contract offer's text for a level.
std::string_view offerText(std::string_view levelKey, std::string_view idioma);

// Adds the tour map ("tour") to the main sequence.
void installTour(ScreenContext& shell);

}  // namespace gira
