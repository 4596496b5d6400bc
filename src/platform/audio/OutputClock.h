// The song's heard position from the audio output's own clock, for an output that says where on
// its clock each buffer it asks for will play (a browser's audio context: the buffer's playback
// time) and when a moment of that clock is heard on the host's clock (its output timestamp).
// A buffer's stated playing time is often late (a browser states it from its clock when its busy
// page gets to the buffer, not when the output asked for it) and, on a page too busy to answer in
// time, the output plays silence in a buffer's place and the song goes on one buffer later. So the
// song's start on the output clock is taken as a low share of what the callbacks of the last
// moments imply, smoothed, and a reading goes from the host's moment to the output clock through
// an offset smoothed over about a second. The position so runs with the host's clock, steadily
// between and across callbacks however late they come, following the song's slips gradually, and
// never goes back.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "engine/Time.h"

namespace gira {

class OutputClock {
  public:
    explicit OutputClock(int sampleRate) : sampleRate_(sampleRate) {}

    // A new song: absent until its first callback.
    void reset();
    // One callback at host time `host`: its buffer's first frame, song frame `songFrame`, plays
    // at `playsAt` on the output clock, or later; `advance` song frames follow it (fewer than
    // the buffer while the song waits for its samples).
    void onCallback(TimeUs playsAt, std::int64_t songFrame, std::int64_t advance, TimeUs host);
    // The output clock read: `output` is heard at host time `host`.
    void onOutputStamp(TimeUs output, TimeUs host);
    // Whether the output clock has been read (without it there is no position).
    bool stamped() const { return stamped_; }
    // The heard position of the song at host time `host`; absent before the song's first
    // callback or the first output stamp. Never less than it gave before, 0 while the song waits
    // for its samples.
    std::optional<TimeUs> position(TimeUs host) const;

    // How quickly the offsets follow what they are told, and beyond which gap they take it at
    // once (the output restarted, the page was suspended, the song began late).
    static constexpr TimeUs kStampSmoothing = millis(1000);
    static constexpr TimeUs kStampJump = millis(50);
    // (a song slipping steadily keeps the start that far behind what its buffers say)
    static constexpr TimeUs kStartSmoothing = millis(2000);
    static constexpr TimeUs kStartJump = millis(250);
    // The callbacks the song's start is taken from (the last moments), and the share of them
    // that may state their buffers earlier than the start taken.
    static constexpr TimeUs kWindow = millis(2000);
    static constexpr double kEarlyShare = 0.1;

  private:
    struct Start {
        TimeUs host;
        TimeUs at;  // output time of song frame 0 that one callback implies
    };
    int sampleRate_;
    bool stamped_ = false;
    double offset_ = 0;  // output time minus host time, us
    TimeUs lastStampHost_ = 0;
    std::deque<Start> starts_;  // of the callbacks that handed over song frames, oldest first
    bool started_ = false;
    double start_ = 0;  // output time of song frame 0, us
    TimeUs lastStartHost_ = 0;
    bool called_ = false;  // a callback since the song began
    std::vector<TimeUs> scratch_;
    mutable TimeUs last_ = 0;
};

}  // namespace gira
