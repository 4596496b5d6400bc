// The tour map: a gate per level (locked, playable, completed) set from the profile's level
// flags and fans, their locked messages, and the contract offer that leads into a level.
#pragma once

#include <string_view>

#include "platform/Value.h"

namespace gira {

class ScreenContext;
struct LevelInfo;

enum class GateState { Locked = 1, Playable = 2, Completed = 3 };

// A gate's state from the level flags and the fans, by the level's tour stop (the levels before
// it and the fans it needs).
GateState gateState(const LevelInfo& level, const Value::List& levels, double fans);
// The locked message of a level's gate ("" for levels 1 and 2, which are never locked).
std::string_view lockedMessage(const LevelInfo& level, std::string_view idioma);
// The contract offer's text for a level.
std::string_view offerText(std::string_view levelKey, std::string_view idioma);

// Adds the tour map ("tour") to the main sequence.
void installTour(ScreenContext& shell);

}  // namespace gira
