/*
 * Settles a level's gate by early returns; the profile overload only unpacks its flags into an
 * array, so one rule serves both.
 */
#include "levels/TourRule.h"

#include "platform/Flags.h"

namespace gira {

GateState gateState(const LevelInfo& level, const std::array<bool, kLevelCount>& completed,
                    double fans) {
    // Level 1 reads index 0; a number out of range counts as not completed.
    auto done = [&](int number) {
        return number >= 1 && number <= kLevelCount && completed[std::size_t(number - 1)];
    };
    if (done(level.number)) return GateState::Completed;
    for (int before : level.tour.after) {
        if (!done(before)) return GateState::Locked;
    }
    // An empty `after` list leaves only this test; fans equal to the threshold suffice.
    return fans >= level.tour.fans ? GateState::Playable : GateState::Locked;
}

GateState gateState(const LevelInfo& level, const Value::List& levels, double fans) {
    std::array<bool, kLevelCount> completed{};
    for (int n = 1; n <= kLevelCount; ++n) completed[std::size_t(n - 1)] = flagSetAt(levels, n);
    return gateState(level, completed, fans);
}

}  // namespace gira
