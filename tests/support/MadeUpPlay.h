// A made-up player's taps on a chart, the same for a seed on every run: the plays that tests
// judge, replay and compare across loop rates.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/Time.h"
#include "levels/NoteChart.h"
#include "rhythm/Lanes.h"
#include "rhythm/LevelStage.h"

namespace gira::testing {

struct MadeUpPlayer {
    std::uint32_t seed = 1;
    TimeUs spread = 100000;     // each tap at most this far off its note's target moment
    TimeUs againAfter = 30000;  // how long after a doubled tap its second one comes
};

// One note in ten is forgotten, one tapped twice, one has a stray tap on some lane 250 ms
// before it; the rest are tapped once. In time order.
inline std::vector<TimedTap> madeUpPlay(const NoteChart& chart, int lanes, MadeUpPlayer player) {
    std::uint32_t seed = player.seed;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const auto width = static_cast<std::uint32_t>(2 * player.spread + 1);
    std::vector<TimedTap> taps;
    for (const Launch& launch : chart) {
        const TimeUs target = tickTime(targetTickOfLaunch(launch.frame));
        const TimeUs at = target + static_cast<TimeUs>(next() % width) - player.spread;
        const unsigned roll = next() % 10;
        if (roll == 0) continue;  // forgotten
        taps.push_back({at, launch.lane});
        if (roll == 1) taps.push_back({at + player.againAfter, launch.lane});
        if (roll == 2) {
            taps.push_back(
                {at - 250000, laneAt(static_cast<int>(next() % static_cast<unsigned>(lanes)))});
        }
    }
    std::stable_sort(taps.begin(), taps.end(),
                     [](const TimedTap& a, const TimedTap& b) { return a.at < b.at; });
    return taps;
}

}  // namespace gira::testing
