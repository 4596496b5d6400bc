#include "platform/audio/OutputClock.h"

#include <algorithm>
#include <cmath>

namespace gira {

void OutputClock::reset() {
    anchored_ = false;
    anchorAt_ = 0;
    anchorFrame_ = 0;
    anchorAdvance_ = 0;
    last_ = 0;
}

void OutputClock::onCallback(TimeUs playsAt, std::int64_t songFrame, std::int64_t advance) {
    anchored_ = true;
    anchorAt_ = playsAt;
    anchorFrame_ = songFrame;
    anchorAdvance_ = advance;
}

void OutputClock::onOutputStamp(TimeUs output, TimeUs host) {
    const auto offset = static_cast<double>(output - host);
    if (!stamped_ || std::abs(offset - offset_) > static_cast<double>(kJump)) {
        offset_ = offset;
    } else {
        // The stamps jitter by the output's own callback times; their mean is steady.
        const TimeUs elapsed = std::max<TimeUs>(host - lastStampHost_, 0);
        const double gain = std::min(1.0, static_cast<double>(elapsed) / kSmoothing);
        offset_ += (offset - offset_) * gain;
    }
    stamped_ = true;
    lastStampHost_ = std::max(lastStampHost_, host);
}

std::optional<TimeUs> OutputClock::position(TimeUs host) const {
    if (!anchored_ || !stamped_) return std::nullopt;
    // The output's moment heard now, and the song frame playing then: the newest callback's
    // frames run on from (and, the buffers before it being contiguous, back from) its start.
    const double output = static_cast<double>(host) + offset_;
    const double frames =
        static_cast<double>(anchorFrame_) +
        (output - static_cast<double>(anchorAt_)) * sampleRate_ / kMicrosPerSecond;
    const double given = static_cast<double>(anchorFrame_ + anchorAdvance_);
    const double heard = std::clamp(frames, 0.0, given);
    last_ = std::max(last_, static_cast<TimeUs>(std::llround(heard * kMicrosPerSecond /
                                                            sampleRate_)));
    return last_;
}

}  // namespace gira
