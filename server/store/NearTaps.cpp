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

// The group (the level and the lanes' counts) and the lanes' moments in one run, lane by lane.
uint64_t groupOf(int level, const Lanes& lanes, std::vector<int64_t>& flat) {
    uint64_t group = mix(14695981039346656037ULL, level);
    for (const auto& moments : lanes) {
        group = mix(group, static_cast<int64_t>(moments.size()));
        flat.insert(flat.end(), moments.begin(), moments.end());
    }
    return group;
}

// The index keys of a play: its own (`key`) and those of every play it may nearly copy
// (`probes`), from `sampled` taps picked at fixed places. `seed` sets the keys apart from those
// of another count of picked taps.
void keysOf(uint64_t seed, const std::vector<int64_t>& flat, size_t most, int64_t* key,
            std::vector<int64_t>& probes) {
    const size_t n = flat.size();
    const size_t sampled = std::min(most, n);
    // Each picked tap's own bucket, and the neighbour a tap within the tolerance may lie in.
    std::array<std::array<int64_t, 2>, 8> choices{};
    for (size_t j = 0; j < sampled; ++j) {
        const int64_t at = flat[j * n / sampled];
        const int64_t bucket = bucketOf(at);
        const int64_t intoBucket = at - bucket * kNearBucketUs;
        choices[j] = {bucket, intoBucket < kNearToleranceUs ? bucket - 1 : bucket + 1};
    }
    if (key) {
        uint64_t own = seed;
        for (size_t j = 0; j < sampled; ++j) own = mix(own, choices[j][0]);
        *key = static_cast<int64_t>(own);
    }
    const size_t combos = size_t{1} << sampled;
    probes.reserve(combos);
    for (size_t mask = 0; mask < combos; ++mask) {
        uint64_t h = seed;
        for (size_t j = 0; j < sampled; ++j) h = mix(h, choices[j][(mask >> j) & 1U]);
        probes.push_back(static_cast<int64_t>(h));
    }
}

}  // namespace

NearTaps nearTaps(int level, Lanes lanes) {
    NearTaps out;
    size_t total = 0;
    for (auto& moments : lanes) {
        std::sort(moments.begin(), moments.end());
        total += moments.size();
    }
    out.taps.reserve(total * 8 + kLaneCount);
    char digits[24];
    for (size_t lane = 0; lane < lanes.size(); ++lane) {
        if (lane > 0) out.taps.push_back('|');
        for (size_t i = 0; i < lanes[lane].size(); ++i) {
            if (i > 0) out.taps.push_back(',');
            auto [end, ec] = std::to_chars(digits, digits + sizeof digits, lanes[lane][i]);
            out.taps.append(digits, end);
        }
    }
    std::vector<int64_t> flat;
    flat.reserve(total);
    const uint64_t group = groupOf(level, lanes, flat);
    out.group = static_cast<int64_t>(group);
    // Told apart from the keys of eight picked taps, which a play may share its group with.
    keysOf(mix(group, kNearSampled), flat, kNearSampled, &out.key, out.probes);
    return out;
}

std::vector<int64_t> nearProbesOfEight(int level, std::string_view taps) {
    std::vector<int64_t> probes;
    auto lanes = readTaps(taps);
    if (!lanes) return probes;
    std::vector<int64_t> flat;
    const uint64_t group = groupOf(level, *lanes, flat);
    keysOf(group, flat, 8, nullptr, probes);
    return probes;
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
