// The one way a level stage runs on a clock, in the game and in every replay of a play (tests,
// the server's check, a watched replay): everything is an event on a Scheduler. Tick n of the
// stage (its creation being tick 0) is due at origin + tickTime(n), from a DisplayTicker started
// at (origin, 1): in the game the shell's display ticker, restarted on the level's grid when its
// screen is entered, alone the driver's own. A tap made at moment t (µs since the stage's
// creation) is an event at origin + t + the stage's input delay (when it reached the stage); a
// tick due at the same time may be queued after it, so the tap waits behind every tick due by
// then and is judged at t against the state in force.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/DisplayTicker.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "rhythm/LevelStage.h"

namespace gira {

class StageDriver {
  public:
    // `live` (optional) is asked before each queued tap: false when the stage has gone from
    // view and must not be touched.
    StageDriver(Scheduler& scheduler, LevelStage& stage, TimeUs origin,
                std::function<bool()> live = {});
    // Cancels its queued taps and ticks.
    ~StageDriver();
    StageDriver(const StageDriver&) = delete;
    StageDriver& operator=(const StageDriver&) = delete;

    // Ticks the stage from a ticker of the driver's own (a stage alone, with no shell to tick it).
    void tickAlone();
    // Queues the taps, in order, each at its moment (see above).
    void post(std::span<const TimedTap> taps);
    // One tap now: what a finger on the lane's button does, judged at moment `tap.at`.
    void tapNow(const TimedTap& tap);
    // What a window loop does with a tap it noticed late: runs every event due by the tap's
    // arrival (its moment plus the input delay), then taps.
    void tap(TimeUs at, Lane lane);
    // Runs every event due by `now` (on the scheduler's clock).
    void runTo(TimeUs now) { scheduler_.runUntil(now); }
    // How far `now` lies between the last tick run and the next, 0..1, for drawing.
    double tickFraction(TimeUs now) const;
    // The moment on the stage's clock of the event being handled.
    TimeUs moment() const { return scheduler_.now() - origin_; }
    TimeUs origin() const { return origin_; }

  private:
    void postFrom(std::size_t i);

    Scheduler& scheduler_;
    LevelStage& stage_;
    TimeUs origin_;
    std::function<bool()> live_;
    std::unique_ptr<DisplayTicker> ticker_;
    std::shared_ptr<const std::vector<TimedTap>> taps_;
    Scheduler::EventId pending_ = 0;
};

// Replays a play on a stage alone (as the server does): a scheduler of its own from time 0, the
// taps at their moments, run on to tick `lastTick`.
void replay(LevelStage& stage, std::span<const TimedTap> taps, std::int64_t lastTick);

}  // namespace gira
