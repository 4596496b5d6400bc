#include "rhythm/HitTiming.h"

#include <cmath>
#include <cstdio>

#include "rhythm/Lanes.h"

namespace gira {

TimingFigures timingFigures(std::span<const TimeUs> errors) {
    TimingFigures f;
    if (errors.empty()) return f;
    f.count = static_cast<int>(errors.size());
    // The sum is exact on integers; the spread is taken about the mean in a second pass, so
    // equal errors give exactly 0 whatever their size.
    TimeUs sum = 0;
    for (TimeUs e : errors) sum += e;
    const double mean = static_cast<double>(sum) / f.count;
    double squares = 0;
    for (TimeUs e : errors) squares += (static_cast<double>(e) - mean) * (e - mean);
    f.meanMs = mean / kMicrosPerMilli;
    f.spreadMs = std::sqrt(squares / f.count) / kMicrosPerMilli;
    return f;
}

std::string timingCaption(std::span<const TimeUs> errors) {
    const TimingFigures f = timingFigures(errors);
    const auto us = [](double ms) { return std::llround(ms * kMicrosPerMilli); };
    std::string out = std::to_string(f.count) + " " + std::to_string(us(f.meanMs)) + " " +
                      std::to_string(us(f.spreadMs));
    for (TimeUs e : errors) out += " " + std::to_string(e);
    return out;
}

std::string timingJson(const HitErrors& errors, int laneCount,
                       const std::array<int, kLaneCount>* notes) {
    std::string out = "[";
    for (int i = 0; i < laneCount && i < kLaneCount; ++i) {
        const auto& e = errors[static_cast<std::size_t>(i)];
        const TimingFigures f = timingFigures(e);
        char figures[96];
        std::snprintf(figures, sizeof figures, "\"count\":%d,\"meanMs\":%.10g,\"spreadMs\":%.10g",
                      f.count, f.meanMs, f.spreadMs);
        out += std::string(i > 0 ? "," : "") + "{\"lane\":\"" + std::string(laneWord(laneAt(i))) +
               "\"," + figures;
        if (notes != nullptr)
            out += ",\"notes\":" + std::to_string((*notes)[static_cast<std::size_t>(i)]);
        out += ",\"errorsUs\":[";
        for (std::size_t k = 0; k < e.size(); ++k) out += (k > 0 ? "," : "") + std::to_string(e[k]);
        out += "]}";
    }
    return out + "]";
}

}  // namespace gira
