// Drives a level stage from a clock: tick n of the stage (tick 0 being its creation) falls at
// origin + tickTime(n). A tap is delivered at its own timestamp, after every tick due at or
// before that moment, so it is judged against the state then in force, however often the caller
// polls or draws. The same code replays a recorded play headless.
#pragma once

#include <cstdint>
#include <span>

#include "engine/Time.h"
#include "levels/LevelInfo.h"
#include "rhythm/LevelStage.h"

namespace gira {

class StageRunner {
  public:
    explicit StageRunner(LevelStage& stage, TimeUs origin = 0) : stage_(stage), origin_(origin) {}

    // Runs every stage tick due by `now`.
    void advanceTo(TimeUs now);
    // A tap judged at `at`: runs the ticks due by its arrival (`at` plus the stage's input delay),
    // then taps the lane's button (what a finger on it does).
    void tap(TimeUs at, Lane lane);
    // How far `now` lies between the last tick run and the next, 0..1, for drawing.
    double tickFraction(TimeUs now) const;
    TimeUs timeOfTick(std::int64_t tick) const { return origin_ + tickTime(tick); }

  private:
    LevelStage& stage_;
    TimeUs origin_;
};

// Replays a play: taps in time order, then runs on to tick `lastTick`.
void replay(LevelStage& stage, std::span<const TimedTap> taps, std::int64_t lastTick);

}  // namespace gira
