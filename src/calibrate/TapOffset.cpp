#include "calibrate/TapOffset.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gira {

TapOffset tapOffset(const TapBeats& grid, std::span<const TimeUs> taps) {
    TapOffset out;
    if (grid.period <= 0 || grid.beats <= 0) {
        out.dropped = static_cast<int>(taps.size());
        return out;
    }
    const TimeUs early = grid.period / 4;
    std::vector<TimeUs> lateness;
    for (const TimeUs t : taps) {
        const TimeUs from = t - grid.first + early;
        const std::int64_t beat = from < 0 ? -1 : from / grid.period;
        if (beat < 0 || beat >= grid.beats) {
            ++out.dropped;
            continue;
        }
        lateness.push_back(t - (grid.first + beat * grid.period));
    }
    if (lateness.empty()) return out;
    std::vector<TimeUs> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    const TimeUs median = sorted[sorted.size() / 2];
    std::vector<TimeUs> kept;
    for (const TimeUs l : sorted) {
        if (std::abs(l - median) <= kStrayDistance) {
            kept.push_back(l);
        } else {
            ++out.dropped;
        }
    }
    out.used = static_cast<int>(kept.size());
    if (out.used < kLeastCountedTaps) return out;
    // A tenth off each end: what is left of a hurried or a hesitant tap.
    const std::size_t trim = kept.size() / 10;
    double sum = 0;
    for (std::size_t i = trim; i < kept.size() - trim; ++i) sum += static_cast<double>(kept[i]);
    const double mean = sum / static_cast<double>(kept.size() - 2 * trim);
    out.millis = static_cast<int>(std::lround(mean / kMicrosPerMilli));
    return out;
}

}  // namespace gira
