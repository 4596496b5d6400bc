#include "rhythm/StageRunner.h"

#include <algorithm>

namespace gira {

void StageRunner::advanceTo(TimeUs now) {
    while (timeOfTick(stage_.ticks() + 1) <= now) stage_.tickTree();
}

void StageRunner::tap(TimeUs at, Lane lane) {
    advanceTo(at);
    if (!stage_.hasLane(lane)) return;
    stage_.setTapPhase(tickFraction(at));
    stage_.button(lane).onTap.emit();
    stage_.setTapPhase(std::nullopt);
}

double StageRunner::tickFraction(TimeUs now) const {
    const TimeUs last = timeOfTick(stage_.ticks());
    const TimeUs next = timeOfTick(stage_.ticks() + 1);
    if (now <= last) return 0.0;
    if (now >= next) return 1.0;
    return static_cast<double>(now - last) / static_cast<double>(next - last);
}

void replay(LevelStage& stage, std::span<const TimedTap> taps, std::int64_t lastTick) {
    StageRunner runner(stage);
    for (const TimedTap& t : taps) runner.tap(t.at, t.lane);
    runner.advanceTo(tickTime(lastTick));
}

}  // namespace gira
