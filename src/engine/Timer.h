// A timer on the scheduler: a period, an optional number of ticks, a tick signal and an end
// signal. Starting a timer that already runs changes nothing: it keeps its period and phase.
#pragma once

#include <cstdint>

#include "engine/HandlerSet.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"

namespace gira {

class Timer {
  public:
    // repeatCount 0 means no limit.
    Timer(Scheduler& scheduler, TimeUs period, int repeatCount = 0)
        : scheduler_(scheduler), period_(period), repeatCount_(repeatCount) {}
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start();
    void stop();
    // Stops and sets the count back to 0.
    void reset() {
        stop();
        count_ = 0;
    }

    bool running() const { return pending_ != 0; }
    int currentCount() const { return count_; }

    HandlerSet onTick;
    HandlerSet onEnd;  // after the tick that reaches repeatCount

  private:
    void fire();
    Scheduler& scheduler_;
    TimeUs period_;
    int repeatCount_;
    int count_ = 0;
    TimeUs nextAt_ = 0;
    Scheduler::EventId pending_ = 0;
};

}  // namespace gira
