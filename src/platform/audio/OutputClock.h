// The song's heard position from the audio output's own clock, for an output that says where on
// its clock each buffer it asks for will play (a browser's audio context: the buffer's playback
// time) and when a moment of that clock is heard on the host's clock (its output timestamp).
// Each callback ties song frames to the output clock; a reading goes from the host's moment to the
// output clock through an offset smoothed over about a second, so the position runs with the
// host's clock, steadily between and across callbacks, never backwards, however late the
// callbacks themselves come.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/Time.h"

namespace gira {

class OutputClock {
  public:
    explicit OutputClock(int sampleRate) : sampleRate_(sampleRate) {}

    // A new song: absent until its first callback.
    void reset();
    // One callback: its buffer's first frame, song frame `songFrame`, plays at `playsAt` on the
    // output clock; `advance` song frames follow it (fewer than the buffer while the song waits
    // for its samples).
    void onCallback(TimeUs playsAt, std::int64_t songFrame, std::int64_t advance);
    // The output clock read: `output` is heard at host time `host`.
    void onOutputStamp(TimeUs output, TimeUs host);
    // Whether the output clock has been read (without it there is no position).
    bool stamped() const { return stamped_; }
    // The heard position of the song at host time `host`; absent before the song's first
    // callback or the first output stamp. Never less than it gave before, never past what was
    // handed over.
    std::optional<TimeUs> position(TimeUs host) const;

    // How quickly the offset follows the stamps, and beyond which gap it takes a stamp at once
    // (the output restarted, the page was suspended).
    static constexpr TimeUs kSmoothing = millis(1000);
    static constexpr TimeUs kJump = millis(50);

  private:
    int sampleRate_;
    bool stamped_ = false;
    double offset_ = 0;  // output time minus host time, us
    TimeUs lastStampHost_ = 0;
    bool anchored_ = false;
    TimeUs anchorAt_ = 0;  // output time of the newest callback's first frame
    std::int64_t anchorFrame_ = 0;
    std::int64_t anchorAdvance_ = 0;
    mutable TimeUs last_ = 0;
};

}  // namespace gira
