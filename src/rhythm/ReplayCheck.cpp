/*
 * Judges a recorded play again and yields its figures, or nothing when the replay's claims fail.
 * The chart overload builds the level's plan and hands over to the plan overload, which checks
 * ranges before judging and compares achievements after. ReplayProfileHost and replayFacts state
 * the same claims as profile lists and as a bit mask.
 */
#include "rhythm/ReplayCheck.h"

#include <algorithm>

namespace gira {

Value::List ReplayProfileHost::getLogros() const {
    Value::List logros(kAchievementCount, Value("1"));
    for (int n : replay_.granted) {
        // "0" marks an achievement still to earn, so a granted 3 clears slot 2.
        if (n >= 1 && n <= kAchievementCount) logros[static_cast<std::size_t>(n - 1)] = Value("0");
    }
    return logros;
}

Value::List ReplayProfileHost::getItems() const {
    Value::List items(kGuitarCount, Value("0"));
    // The first guitar is owned whatever the replay says; guitar 3 gives "1" in slots 0 and 2.
    items[0] = Value("1");
    if (replay_.guitar >= 1 && replay_.guitar <= kGuitarCount) {
        items[static_cast<std::size_t>(replay_.guitar - 1)] = Value("1");
    }
    return items;
}

PlayerFacts replayFacts(const Replay& replay) {
    PlayerFacts facts;
    facts.guitar = replay.guitar;
    for (int n : replay.granted) {
        // Achievement n is bit n - 1: 1 and 3 give 0b101. The range test keeps the shift count
        // from going negative.
        if (n >= 1 && n <= kAchievementCount) facts.unheld |= 1u << (n - 1);
    }
    return facts;
}

std::optional<PlayFigures> replayFigures(const Replay& replay, const NoteChart& chart,
                                         HitErrors* errors) {
    const LevelInfo* level = levelByKey(replay.level);
    if (level == nullptr) return std::nullopt;
    return replayFigures(replay, LevelPlan(*level, chart), errors);
}

std::optional<PlayFigures> replayFigures(const Replay& replay, const LevelPlan& plan,
                                         HitErrors* errors) {
    if (replay.level != plan.level().key || replay.guitar < 1 || replay.guitar > kGuitarCount) {
        return std::nullopt;
    }
    if (std::any_of(replay.granted.begin(), replay.granted.end(),
                    [](int n) { return n < 1 || n > kAchievementCount; })) {
        return std::nullopt;
    }
    JudgedPlay play =
        judgePlay(plan, replay.taps, millis(replay.inputDelayMs), replayFacts(replay));
    if (play.pay.granted != replay.granted) return std::nullopt;
    // Written only once the replay is accepted; a rejected one leaves the caller's errors
    // untouched.
    if (errors != nullptr) *errors = std::move(play.errors);
    return PlayFigures{play.pay.score, play.pay.fans, play.pay.cash};
}

}  // namespace gira
