#include "platform/audio/PlaybackClock.h"

#include <algorithm>
#include <cmath>

namespace gira {

void PlaybackClock::reset() {
    window_.clear();
    handedOver_ = 0;
    last_ = 0;
}

void PlaybackClock::onCallback(TimeUs host, std::int64_t framesBefore, std::int64_t frames) {
    if (!window_.empty() && framesBefore - latency_ < window_.back().heard) {
        window_.clear();  // the count went back: a new start
    }
    window_.push_back({host, std::max<std::int64_t>(framesBefore - latency_, 0)});
    if (window_.size() > kWindow) window_.pop_front();
    handedOver_ = framesBefore + frames;
}

std::optional<TimeUs> PlaybackClock::position(TimeUs host) const {
    if (window_.empty()) return std::nullopt;
    const double nominal = static_cast<double>(sampleRate_) / kMicrosPerSecond;  // frames per us
    const Sample& newest = window_.back();
    double frames = 0;
    if (window_.size() < 8 || device_ == Device::Unqueued) {
        frames = static_cast<double>(newest.heard) + (host - newest.host) * nominal;
    } else {
        // Least squares over the window, in coordinates relative to its newest sample; the
        // slope may differ from nominal by the device's clock error, within 2 %.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const Sample& s : window_) {
            const double x = static_cast<double>(s.host - newest.host);
            const double y = static_cast<double>(s.heard - newest.heard);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double n = static_cast<double>(window_.size());
        const double det = n * sxx - sx * sx;
        double slope = det > 0 ? (n * sxy - sx * sy) / det : nominal;
        slope = std::clamp(slope, nominal * 0.98, nominal * 1.02);
        const double intercept = (sy - slope * sx) / n;
        frames = static_cast<double>(newest.heard) + intercept + slope * (host - newest.host);
    }
    frames = std::clamp(frames, 0.0,
                        static_cast<double>(std::max<std::int64_t>(handedOver_ - latency_, 0)));
    const auto t = static_cast<TimeUs>(frames * kMicrosPerSecond / sampleRate_);
    last_ = std::max(last_, t);
    return last_;
}

}  // namespace gira
