#include "calibrate/TapOffset.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gira {

namespace {

// Taps nearer than this to a sounding beat (at a lateness tried) count for that lateness.
constexpr TimeUs kFitDistance = millis(60);
constexpr TimeUs kSearchStep = millis(1);

// The median, strays, spread and trimmed mean of the taps' latenesses (`dropped` so far).
TapOffset settle(std::vector<TimeUs> lateness, int dropped) {
    TapOffset out;
    out.dropped = dropped;
    if (lateness.empty()) return out;
    std::sort(lateness.begin(), lateness.end());
    const TimeUs median = lateness[lateness.size() / 2];
    std::vector<TimeUs> kept;
    for (const TimeUs l : lateness) {
        if (std::abs(l - median) <= kStrayDistance) {
            kept.push_back(l);
        } else {
            ++out.dropped;
        }
    }
    out.used = static_cast<int>(kept.size());
    if (out.used < kLeastCountedTaps) return out;
    // Taps that scatter leave many strays: more than a third of those near the beats is more
    // than slips.
    const auto strays = static_cast<int>(lateness.size()) - out.used;
    const bool scattered = strays * kMostStraysOf > static_cast<int>(lateness.size());
    double all = 0;
    for (const TimeUs l : kept) all += static_cast<double>(l);
    const double plain = all / static_cast<double>(kept.size());
    double squares = 0;
    for (const TimeUs l : kept)
        squares += (static_cast<double>(l) - plain) * (static_cast<double>(l) - plain);
    const double spread = std::sqrt(squares / static_cast<double>(kept.size()));
    out.spreadMs = static_cast<int>(std::lround(spread / kMicrosPerMilli));
    if (scattered || spread > static_cast<double>(kMostSpread)) {
        out.refused = TapRefusal::TooUneven;
        return out;
    }
    // A tenth off each end: what is left of a hurried or a hesitant tap.
    const std::size_t trim = kept.size() / 10;
    double sum = 0;
    for (std::size_t i = trim; i < kept.size() - trim; ++i) sum += static_cast<double>(kept[i]);
    const double mean = sum / static_cast<double>(kept.size() - 2 * trim);
    out.millis = static_cast<int>(std::lround(mean / kMicrosPerMilli));
    out.refused = TapRefusal::None;
    return out;
}

TimeUs beatTime(const TapBeats& grid, int k) {
    return grid.first + grid.period * k;
}

// The sounding beat nearest to `t`, or -1 when the grid has none.
int nearestSounding(const TapBeats& grid, TimeUs t) {
    const double at = static_cast<double>(t - grid.first) / static_cast<double>(grid.period);
    const int k = static_cast<int>(std::lround(at));
    int best = -1;
    TimeUs bestDistance = 0;
    for (int c = k - 1; c <= k + 1; ++c) {
        if (c < 0 || c >= grid.beats || !sounds(grid, c)) continue;
        const TimeUs d = std::abs(t - beatTime(grid, c));
        if (best < 0 || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    if (best >= 0) return best;
    // Outside the grid: its first or last sounding beat.
    for (int c = (k < 0 ? 0 : grid.beats - 1); c >= 0 && c < grid.beats; c += (k < 0 ? 1 : -1)) {
        if (sounds(grid, c)) return c;
    }
    return -1;
}

}  // namespace

bool sounds(const TapBeats& grid, int k) {
    return grid.bar <= 1 || k % grid.bar != grid.bar - 1;
}

int soundedBeats(const TapBeats& grid) {
    int n = 0;
    for (int k = 0; k < grid.beats; ++k) n += sounds(grid, k) ? 1 : 0;
    return n;
}

TapOffset tapOffset(const TapBeats& grid, std::span<const TimeUs> taps) {
    if (grid.period <= 0 || grid.beats <= 0) {
        TapOffset out;
        out.dropped = static_cast<int>(taps.size());
        return out;
    }
    const TimeUs early = grid.period / 4;
    std::vector<TimeUs> lateness;
    int dropped = 0;
    for (const TimeUs t : taps) {
        const TimeUs from = t - grid.first + early;
        const std::int64_t beat = from < 0 ? -1 : from / grid.period;
        if (beat < 0 || beat >= grid.beats) {
            ++dropped;
            continue;
        }
        lateness.push_back(t - (grid.first + beat * grid.period));
    }
    return settle(std::move(lateness), dropped);
}

TapOffset tapOffsetWithin(const TapBeats& grid, std::span<const TimeUs> taps, TimeUs least,
                          TimeUs most) {
    TapOffset out;
    if (grid.period <= 0 || grid.beats <= 0 || soundedBeats(grid) == 0 || most < least) {
        out.dropped = static_cast<int>(taps.size());
        return out;
    }
    // How many taps lie near a sounding beat at each lateness tried.
    std::vector<int> fits;
    for (TimeUs d = least; d <= most; d += kSearchStep) {
        int n = 0;
        for (const TimeUs t : taps) {
            const int k = nearestSounding(grid, t - d);
            if (k >= 0 && std::abs(t - d - beatTime(grid, k)) <= kFitDistance) ++n;
        }
        fits.push_back(n);
    }
    // The best fit; among equal ones the middle of the first run of them (the taps' centre).
    std::size_t best = 0;
    for (std::size_t i = 1; i < fits.size(); ++i) {
        if (fits[i] > fits[best]) best = i;
    }
    std::size_t runEnd = best;
    while (runEnd + 1 < fits.size() && fits[runEnd + 1] == fits[best]) ++runEnd;
    best = (best + runEnd) / 2;
    const TimeUs d = least + kSearchStep * static_cast<TimeUs>(best);
    if (fits[best] < kLeastCountedTaps) {
        out.used = fits[best];
        out.dropped = static_cast<int>(taps.size()) - fits[best];
        return out;
    }
    const TimeUs apart = grid.period / 4;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        const TimeUs other = least + kSearchStep * static_cast<TimeUs>(i);
        if (std::abs(other - d) >= apart && fits[i] * 4 > fits[best] * 3) {
            out.used = fits[best];
            out.dropped = static_cast<int>(taps.size()) - fits[best];
            out.refused = TapRefusal::Ambiguous;
            return out;
        }
    }
    std::vector<TimeUs> lateness;
    int dropped = 0;
    for (const TimeUs t : taps) {
        const int k = nearestSounding(grid, t - d);
        if (k < 0) {
            ++dropped;
            continue;
        }
        lateness.push_back(t - beatTime(grid, k));
    }
    return settle(std::move(lateness), dropped);
}

}  // namespace gira
