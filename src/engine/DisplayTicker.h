// The display tick: 24 events a second on the scheduler, on an exact grid from its origin.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/Scheduler.h"
#include "engine/Time.h"

namespace gira {

class DisplayTicker {
  public:
    DisplayTicker(Scheduler& scheduler, std::function<void()> onTick)
        : scheduler_(scheduler), onTick_(std::move(onTick)) {}
    ~DisplayTicker() { stop(); }
    DisplayTicker(const DisplayTicker&) = delete;
    DisplayTicker& operator=(const DisplayTicker&) = delete;

    // Tick n at origin + tickTime(n), from tick `first` on (the ticks before it are counted as
    // run: a level's grid starts at its creation, its first tick one tick later).
    void start(TimeUs origin, std::int64_t first = 0) {
        stop();
        origin_ = origin;
        count_ = first;
        schedule();
    }
    void stop() {
        if (pending_ != 0) scheduler_.cancel(pending_);
        pending_ = 0;
    }
    std::int64_t count() const { return count_; }
    // Time at which tick n (counted from the origin) is due.
    TimeUs timeOf(std::int64_t n) const { return origin_ + tickTime(n); }
    TimeUs nextTickTime() const { return timeOf(count_); }

  private:
    void schedule() {
        pending_ = scheduler_.post(timeOf(count_), [this] {
            pending_ = 0;
            ++count_;
            schedule();
            onTick_();
        });
    }
    Scheduler& scheduler_;
    std::function<void()> onTick_;
    TimeUs origin_ = 0;
    std::int64_t count_ = 0;
    Scheduler::EventId pending_ = 0;
};

}  // namespace gira
