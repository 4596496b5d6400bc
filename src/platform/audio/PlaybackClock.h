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
    // How the device turns handed-over samples into sound.
    enum class Device {
        // A sound card: it plays at its own steady rate from a queue, and the callbacks that
        // refill the queue come with jitter, so the position is a line fitted over many of them.
        Queued,
        // A writer without a queue of its own (SDL's disk and dummy drivers): what a callback
        // hands over is heard from that moment on, a late callback delays everything after it,
        // so the newest callback is the truth.
        Unqueued,
    };
    // `latencyFrames`: how much of what was handed over is still queued in the device when it
    // asks for more (about one buffer for a sound card, 0 for SDL's disk writer).
    PlaybackClock(int sampleRate, std::int64_t latencyFrames, Device device = Device::Queued)
        : sampleRate_(sampleRate), latency_(latencyFrames), device_(device) {}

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
    Device device_;
    std::deque<Sample> window_;
    std::int64_t handedOver_ = 0;
    mutable TimeUs last_ = 0;
};

}  // namespace gira
