#include "platform/audio/OutputClock.h"

#include <algorithm>
#include <cmath>

namespace gira {

namespace {

// `value` moved towards `target` for `elapsed` of host time, or set to it when far or unset.
void follow(double& value, bool& set, double target, TimeUs elapsed, TimeUs smoothing,
            TimeUs jump) {
    if (!set || std::abs(target - value) > static_cast<double>(jump)) {
        value = target;
    } else {
        const double gain = std::min(1.0, static_cast<double>(std::max<TimeUs>(elapsed, 0)) /
                                              static_cast<double>(smoothing));
        value += (target - value) * gain;
    }
    set = true;
}

}  // namespace

void OutputClock::reset() {
    starts_.clear();
    started_ = false;
    start_ = 0;
    called_ = false;
    last_ = 0;
}

void OutputClock::onCallback(TimeUs playsAt, std::int64_t songFrame, std::int64_t advance,
                             TimeUs host) {
    called_ = true;
    // A buffer still waiting for the song's samples says nothing of where its start plays.
    if (advance <= 0) return;
    const TimeUs at = playsAt - static_cast<TimeUs>(std::llround(static_cast<double>(songFrame) *
                                                                 kMicrosPerSecond / sampleRate_));
    starts_.push_back({host, at});
    while (starts_.front().host < host - kWindow) starts_.pop_front();
    std::vector<TimeUs>& ats = scratch_;
    ats.clear();
    for (const Start& s : starts_) ats.push_back(s.at);
    const auto low = ats.begin() +
                     static_cast<std::ptrdiff_t>(static_cast<double>(ats.size() - 1) * kEarlyShare);
    std::nth_element(ats.begin(), low, ats.end());
    follow(start_, started_, static_cast<double>(*low), host - lastStartHost_, kStartSmoothing,
           kStartJump);
    lastStartHost_ = std::max(lastStartHost_, host);
}

void OutputClock::onOutputStamp(TimeUs output, TimeUs host) {
    // The stamps jitter by the output's own callback times; their mean is steady.
    follow(offset_, stamped_, static_cast<double>(output - host), host - lastStampHost_,
           kStampSmoothing, kStampJump);
    lastStampHost_ = std::max(lastStampHost_, host);
}

std::optional<TimeUs> OutputClock::position(TimeUs host) const {
    if (!called_ || !stamped_) return std::nullopt;
    double heard = 0;
    if (started_) {
        const double output = static_cast<double>(host) + offset_;
        const double frames = (output - start_) * sampleRate_ / kMicrosPerSecond;
        heard = std::max(frames, 0.0);
    }
    last_ =
        std::max(last_, static_cast<TimeUs>(std::llround(heard * kMicrosPerSecond / sampleRate_)));
    return last_;
}

}  // namespace gira
