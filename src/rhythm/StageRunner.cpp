/*
 * Steps a stage directly, without a scheduler: each tap first catches the ticks up to its arrival,
 * then presses the lane's button.
 */
#include "rhythm/StageRunner.h"

namespace gira {

void StageRunner::advanceTo(TimeUs now) {
    while (timeOfTick(stage_.ticks() + 1) <= now) stage_.tickTree();
}

void StageRunner::tap(TimeUs at, Lane lane) {
    advanceTo(at + stage_.inputDelay());  // when the tap reached the stage
    if (!stage_.hasLane(lane)) return;
    // Here `at` includes the origin, which the stage's moments leave out: origin 500 and `at` 1500
    // give 1000.
    stage_.setTapMoment(at - origin_);
    stage_.button(lane).onTap.emit();
    stage_.setTapMoment(std::nullopt);
}

double StageRunner::tickFraction(TimeUs now) const {
    return phaseBetween(timeOfTick(stage_.ticks()), timeOfTick(stage_.ticks() + 1), now);
}

void replay(LevelStage& stage, std::span<const TimedTap> taps, std::int64_t lastTick) {
    StageRunner runner(stage);
    for (const TimedTap& t : taps) runner.tap(t.at, t.lane);
    runner.advanceTo(tickTime(lastTick));
}

}  // namespace gira
