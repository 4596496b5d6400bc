// Turns the audio callback's sample counts into a smooth played position: a line fitted to the
// recent (host time, frames heard) pairs, read at any host time, never going backwards and never
// ahead of what the device was given.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "engine/Time.h"

namespace gira {

class PlaybackClock {
  public:
    // `latencyFrames`: how much of what was handed over is still queued in the device when it
    // asks for more (about one buffer for a sound card, 0 for SDL's disk writer).
    PlaybackClock(int sampleRate, std::int64_t latencyFrames)
        : sampleRate_(sampleRate), latency_(latencyFrames) {}

    // A new song: the position starts again from 0.
    void reset();
    // One callback at host time `host`: `framesBefore` frames had been handed over before it,
    // and it hands over `frames` more.
    void onCallback(TimeUs host, std::int64_t framesBefore, std::int64_t frames);
    // The heard position at host time `host` (not before the latest callback's host time).
    // Absent before the first callback.
    std::optional<TimeUs> position(TimeUs host) const;

  private:
    struct Sample {
        TimeUs host;
        std::int64_t heard;  // frames
    };
    static constexpr std::size_t kWindow = 48;

    int sampleRate_;
    std::int64_t latency_;
    std::deque<Sample> window_;
    std::int64_t handedOver_ = 0;
    mutable TimeUs last_ = 0;
};

}  // namespace gira
