/*
 * Plays a replay's taps through a fresh stage whose host answers with the profile the replay
 * describes, and returns the resulting figures only if the results grant the same achievements.
 */
#include "rhythm/ReplayCheck.h"

#include <algorithm>

#include "rhythm/StageDriver.h"

namespace gira {

Value::List ReplayProfileHost::getLogros() const {
    // Slots start at "1" and each granted number clears its own, so granted {3} leaves only
    // logros[2] at "0", still to earn.
    Value::List logros(kAchievementCount, Value("1"));
    for (int n : replay_.granted) {
        if (n >= 1 && n <= kAchievementCount) logros[static_cast<std::size_t>(n - 1)] = Value("0");
    }
    return logros;
}

Value::List ReplayProfileHost::getItems() const {
    Value::List items(kGuitarCount, Value("0"));
    items[0] = Value("1");
    if (replay_.guitar >= 1 && replay_.guitar <= kGuitarCount) {
        items[static_cast<std::size_t>(replay_.guitar - 1)] = Value("1");
    }
    return items;
}

std::optional<PlayFigures> replayFigures(const Replay& replay, const NoteChart& chart,
                                         HitErrors* errors) {
    const LevelInfo* level = levelByKey(replay.level);
    if (level == nullptr || replay.guitar < 1 || replay.guitar > kGuitarCount) return std::nullopt;
    if (std::any_of(replay.granted.begin(), replay.granted.end(),
                    [](int n) { return n < 1 || n > kAchievementCount; })) {
        return std::nullopt;
    }
    ReplayProfileHost host(replay);
    LevelStage stage(*level, chart, host);
    stage.setInputDelay(millis(replay.inputDelayMs));
    // Qualified because the parameter `replay` hides the function of that name.
    gira::replay(stage, replay.taps, resultsTick(*level));
    // The lists must match in order too: {2, 5} is refused against {5, 2}. A stage without results
    // also yields nothing.
    if (!stage.results() || stage.results()->granted != replay.granted) return std::nullopt;
    if (errors != nullptr) *errors = stage.hitErrors();
    return PlayFigures{stage.results()->score, stage.results()->fans, stage.results()->cash};
}

}  // namespace gira
