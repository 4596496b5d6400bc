// The injected clock: the real app reads a monotonic clock, tests and headless runs a virtual one.
#pragma once

#include <chrono>

#include "engine/Time.h"

namespace gira {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual TimeUs now() const = 0;
};

// Advanced only by its owner (a test or the headless runner).
class VirtualClock final : public Clock {
  public:
    TimeUs now() const override { return now_; }
    void set(TimeUs t) { now_ = t; }
    void advance(TimeUs dt) { now_ += dt; }

  private:
    TimeUs now_ = 0;
};

// Microseconds since the clock was made, from std::chrono::steady_clock.
class MonotonicClock final : public Clock {
  public:
    MonotonicClock() : origin_(std::chrono::steady_clock::now()) {}
    TimeUs now() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - origin_)
            .count();
    }

  private:
    std::chrono::steady_clock::time_point origin_;
};

}  // namespace gira
