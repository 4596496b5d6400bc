#include "engine/SongClock.h"

#include <algorithm>
#include <cmath>

namespace gira {

void SongClock::start(TimeUs hostNow) {
    offset_ = -hostNow - heardDelay_;  // the floor holds the stage at 0 until then
    floor_ = 0;
    lastHost_ = hostNow;
    started_ = true;
}

void SongClock::update(TimeUs hostNow, std::optional<TimeUs> songPosition) {
    if (!started_) start(hostNow);
    floor_ = std::max(floor_, std::min(hostNow, lastHost_) + offset_);
    const TimeUs elapsed = std::max<TimeUs>(hostNow - lastHost_, 0);
    lastHost_ = std::max(lastHost_, hostNow);
    if (!songPosition) return;
    const TimeUs error = *songPosition - heardDelay_ - (hostNow + offset_);
    if (std::abs(error) > kJumpThreshold) {
        offset_ += error;  // a backward jump only holds the stage (floor) until the song is there
        return;
    }
    const double gain = std::min(1.0, static_cast<double>(elapsed) / kSmoothing);
    const double limit = kMaxSlew * static_cast<double>(elapsed);
    offset_ += static_cast<TimeUs>(std::clamp(error * gain, -limit, limit));
}

TimeUs SongClock::stageTime(TimeUs hostNow) const {
    floor_ = std::max(floor_, hostNow + offset_);
    return floor_;
}

TimeUs SongClock::dueTime(std::int64_t tick) const {
    const TimeUs at = tickTime(tick);
    if (at <= floor_) return lastHost_;
    return at - offset_;
}

}  // namespace gira
