#include "store/NearTaps.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace gira::server {
namespace {

uint64_t mix(uint64_t h, int64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xffU;
        h *= 1099511628211ULL;
    }
    return h;
}

int64_t bucketOf(int64_t at) {
    return at >= 0 ? at / kNearBucketUs : -((-at + kNearBucketUs - 1) / kNearBucketUs);
}

using Lanes = std::array<std::vector<int64_t>, kLaneCount>;

std::optional<Lanes> readTaps(std::string_view text) {
    Lanes lanes;
    size_t lane = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (*p == '|') {
            if (++lane >= kLaneCount) return std::nullopt;
            ++p;
            continue;
        }
        if (*p == ',') {
            if (lanes[lane].empty()) return std::nullopt;
            ++p;
        }
        int64_t at = 0;
        auto [next, ec] = std::from_chars(p, end, at);
        if (ec != std::errc()) return std::nullopt;
        lanes[lane].push_back(at);
        p = next;
    }
    if (lane != kLaneCount - 1) return std::nullopt;
    return lanes;
}

}  // namespace

NearTaps nearTaps(int level, Lanes lanes) {
    NearTaps out;
    uint64_t group = mix(14695981039346656037ULL, level);
    std::vector<int64_t> flat;
    for (size_t lane = 0; lane < lanes.size(); ++lane) {
        auto& moments = lanes[lane];
        std::sort(moments.begin(), moments.end());
        group = mix(group, static_cast<int64_t>(moments.size()));
        if (lane > 0) out.taps.push_back('|');
        for (size_t i = 0; i < moments.size(); ++i) {
            if (i > 0) out.taps.push_back(',');
            out.taps += std::to_string(moments[i]);
        }
        flat.insert(flat.end(), moments.begin(), moments.end());
    }
    out.group = static_cast<int64_t>(group);

    const size_t n = flat.size();
    const size_t sampled = std::min<size_t>(kNearSampled, n);
    // Each picked tap's own bucket, and the neighbour a tap within the tolerance may lie in.
    std::vector<std::array<int64_t, 2>> choices;
    for (size_t j = 0; j < sampled; ++j) {
        const int64_t at = flat[j * n / sampled];
        const int64_t bucket = bucketOf(at);
        const int64_t intoBucket = at - bucket * kNearBucketUs;
        choices.push_back({bucket, intoBucket < kNearToleranceUs ? bucket - 1 : bucket + 1});
    }
    uint64_t own = group;
    for (const auto& c : choices) own = mix(own, c[0]);
    out.key = static_cast<int64_t>(own);
    const size_t combos = size_t{1} << sampled;
    out.probes.reserve(combos);
    for (size_t mask = 0; mask < combos; ++mask) {
        uint64_t h = group;
        for (size_t j = 0; j < sampled; ++j) h = mix(h, choices[j][(mask >> j) & 1U]);
        out.probes.push_back(static_cast<int64_t>(h));
    }
    return out;
}

bool nearlySame(std::string_view a, std::string_view b) {
    auto x = readTaps(a);
    auto y = readTaps(b);
    if (!x || !y) return false;
    for (size_t lane = 0; lane < kLaneCount; ++lane) {
        const auto& p = (*x)[lane];
        const auto& q = (*y)[lane];
        if (p.size() != q.size()) return false;
        for (size_t i = 0; i < p.size(); ++i) {
            const int64_t d = p[i] - q[i];
            if (d > kNearToleranceUs || d < -kNearToleranceUs) return false;
        }
    }
    return true;
}

}  // namespace gira::server
