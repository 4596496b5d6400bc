// What opens a level on the tour: its gate's state from the levels completed and the fans. The
// tour map shows it, and the game server bounds what an account's plays may claim with it.
#pragma once

#include <array>

#include "levels/LevelInfo.h"
#include "platform/Value.h"

namespace gira {

enum class GateState { Locked = 1, Playable = 2, Completed = 3 };

// Completed when the level's own flag is set, whatever else holds; else playable when the
// levels before it are completed and the fans reach its threshold; else locked.
GateState gateState(const LevelInfo& level, const std::array<bool, kLevelCount>& completed,
                    double fans);
// The same from the profile's level flags (set: the number 1 or the text "1").
GateState gateState(const LevelInfo& level, const Value::List& levels, double fans);

// The level may be played: its gate is playable or completed.
inline bool levelOpen(const LevelInfo& level, const std::array<bool, kLevelCount>& completed,
                      double fans) {
    return gateState(level, completed, fans) != GateState::Locked;
}

}  // namespace gira
