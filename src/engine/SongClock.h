// Paces a level's stage by its song: stage tick n is due when the song has been heard up to
// tickTime(n). Between readings of the audio position it runs on the host clock; it follows the
// audio gradually (a few percent faster or slower at most), jumps only forward and only on a
// large gap, and never goes back. Without an audio position it simply follows the host clock.
// A heard delay (the player's `audio.offsetMs`: sound reaches the ears that much after the device
// reports it played) keeps the stage that much behind the reported position.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/Time.h"

namespace gira {

class SongClock {
  public:
    // Set before start(); 0 by default.
    void setHeardDelay(TimeUs delay) { heardDelay_ = delay; }
    TimeUs heardDelay() const { return heardDelay_; }
    // The song starts at host time `hostNow`; the stage's tick 0 is due when its start is heard.
    void start(TimeUs hostNow);
    // Reads the audio clock: `songPosition` is how far the song has been heard at `hostNow`.
    void update(TimeUs hostNow, std::optional<TimeUs> songPosition);
    // Stage time (from tick 0) at host time `hostNow`; never less than any time it gave before.
    TimeUs stageTime(TimeUs hostNow) const;
    // Host time at which stage tick `tick` is due on the current estimate.
    TimeUs dueTime(std::int64_t tick) const;

    // Beyond this gap the clock jumps to the audio instead of slewing (a device that started
    // late or stalled).
    static constexpr TimeUs kJumpThreshold = millis(80);
    // Largest correction per unit of host time.
    static constexpr double kMaxSlew = 0.25;
    // Time constant of the correction.
    static constexpr TimeUs kSmoothing = millis(40);

  private:
    TimeUs offset_ = 0;  // stage time = host time + offset, before the floor
    // The stage time already reached, never given back: what stageTime gave, and the estimate
    // at the previous reading. Host time since that reading is not counted in before it is
    // checked against the song, so a stall of the whole process (the device stalls with it)
    // does not push the stage ahead of the music.
    mutable TimeUs floor_ = 0;
    TimeUs lastHost_ = 0;
    TimeUs heardDelay_ = 0;
    bool started_ = false;
};

}  // namespace gira
