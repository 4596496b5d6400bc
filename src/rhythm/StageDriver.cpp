/*
 * Puts a stage's ticks and taps on one scheduler as events, so each tap meets the state in force
 * when it arrives. Queued taps form a chain: postFrom queues one, and its handler delivers it
 * through tapNow before queueing the next. pending_ holds the waiting event's id, or 0 when none
 * waits.
 */
#include "rhythm/StageDriver.h"

#include <algorithm>

namespace gira {

StageDriver::StageDriver(Scheduler& scheduler, LevelStage& stage, TimeUs origin,
                         std::function<bool()> live)
    : scheduler_(scheduler), stage_(stage), origin_(origin), live_(std::move(live)) {}

StageDriver::~StageDriver() {
    // The queued handler captures `this`, so it must not outlive the driver.
    if (pending_ != 0) scheduler_.cancel(pending_);
}

void StageDriver::tickAlone() {
    ticker_ = std::make_unique<DisplayTicker>(scheduler_, [this] { stage_.tickTree(); });
    ticker_->start(origin_, 1);
}

void StageDriver::post(std::span<const TimedTap> taps) {
    // A new list replaces whatever was left of the previous one.
    if (pending_ != 0) scheduler_.cancel(pending_);
    pending_ = 0;
    taps_ = std::make_shared<const std::vector<TimedTap>>(taps.begin(), taps.end());
    postFrom(0);
}

void StageDriver::postFrom(std::size_t i) {
    if (i >= taps_->size()) return;
    // One tap queued at a time, so taps at one moment keep their order.
    const TimeUs arrival = (*taps_)[i].at + stage_.inputDelay();
    pending_ = scheduler_.post(std::max(origin_ + arrival, scheduler_.now()), [this, i, arrival] {
        pending_ = 0;
        if (live_ && !live_()) return;  // the stage is gone
        if (stage_.ticks() < ticksStartedBy(arrival) - 1) {
            // The arrival has come by now, so this queues the same tap again at the current time,
            // behind the waiting tick.
            postFrom(i);  // a tick due by then is still queued: after it
            return;
        }
        tapNow((*taps_)[i]);
        postFrom(i + 1);
    });
}

void StageDriver::tapNow(const TimedTap& tap) {
    if (!stage_.hasLane(tap.lane)) return;
    stage_.setTapMoment(tap.at);
    stage_.button(tap.lane).onTap.emit();
    stage_.setTapMoment(std::nullopt);
}

void StageDriver::tap(TimeUs at, Lane lane) {
    // With a 50 ms delay, a tap at 1000000 first runs events up to origin + 1050000, yet is judged
    // at 1000000.
    runTo(origin_ + at + stage_.inputDelay());
    tapNow({at, lane});
}

double StageDriver::tickFraction(TimeUs now) const {
    const std::int64_t n = stage_.ticks();
    return phaseBetween(origin_ + tickTime(n), origin_ + tickTime(n + 1), now);
}

void replay(LevelStage& stage, std::span<const TimedTap> taps, std::int64_t lastTick) {
    Scheduler scheduler;
    StageDriver driver(scheduler, stage, 0);
    driver.tickAlone();
    driver.post(taps);
    // A tap arriving after this time is never delivered; the driver, destroyed before the
    // scheduler, cancels it.
    scheduler.runUntil(tickTime(lastTick));
}

}  // namespace gira
