// Near copies: two plays of a level whose taps pair one to one, lane by lane, each pair at most
// kNearToleranceUs apart. The store keeps, per accepted play, its taps in a plain form and one
// index key; a new play looks up the few keys under which a play it nearly copies must be kept
// (kNearProbes of them), then compares those candidates tap by tap.
//
// The key: the level, the tap count of each lane, and the kNearBucketUs bucket of up to
// kNearSampled taps picked at fixed places of the lane-by-lane order (the same places in any two
// plays with the same counts). A tap within the tolerance of another lies in the same bucket or
// in the neighbour on the side of its own half of the bucket, so two buckets per picked tap
// cover it: 2^kNearSampled probes. Few picked taps keep the look-up cheap; the lanes' counts and
// those taps already part plays that people made apart, so a look-up finds few candidates.
//
// Stores made before kept plays under keys of eight picked taps (nearProbesOfEight), in a table
// of their own that gains no rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "levels/LevelInfo.h"

namespace gira::server {

constexpr int64_t kNearToleranceUs = 4000;
constexpr int64_t kNearBucketUs = 2 * kNearToleranceUs;
constexpr int kNearSampled = 4;
constexpr size_t kNearProbes = size_t{1} << kNearSampled;

struct NearTaps {
    std::string taps;  // each lane's moments (µs) ascending, "m,m|m||m|": what is compared
    int64_t key = 0;   // the index key this play is kept under
    std::vector<int64_t> probes;  // the keys of the plays it may nearly copy
    int64_t group = 0;            // the level and the lanes' counts, for locking
};

// `lanes`: each lane's tap moments, in any order.
NearTaps nearTaps(int level, std::array<std::vector<int64_t>, kLaneCount> lanes);

// Whether two plays' taps (NearTaps::taps) pair one to one within the tolerance. A text that
// does not read as taps pairs with nothing.
bool nearlySame(std::string_view a, std::string_view b);

// The keys under which stores made before kept a play of `level` (0..6) that `taps`
// (NearTaps::taps) nearly are; none when `taps` does not read as taps.
std::vector<int64_t> nearProbesOfEight(int level, std::string_view taps);

}  // namespace gira::server
