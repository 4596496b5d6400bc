// The rules every level's note chart keeps, as numbers shared by the chart validator, the chart
// generator's checks and the play field: how long each lane's note runs, how close two launches
// on one lane may come. A level's own rules (its closest gap, a fixed opening) are in its record.
#pragma once

#include <array>

#include "levels/LevelInfo.h"
#include "levels/NoteChart.h"

namespace gira {

// The frame at which a lane's note returns to idle; it is never shown. Frames 2 up to the one
// before it are the run.
constexpr int noteLastFrame(Lane lane) {
    switch (lane) {
        case Lane::Rosa:
            return 27;
        case Lane::Naranja:
            return 28;
        default:
            return 26;
    }
}

// Ticks a launched note stays on its run: launched at tick T, idle again from T + noteRunTicks.
constexpr int noteRunTicks(Lane lane) {
    return noteLastFrame(lane) - 2;
}

// A level with no closest gap of its own keeps launches on one lane at least this far apart
// (longer than any run).
constexpr int kMinSameLaneGapEasy = 31;

// The smallest allowed gap between two launches on one lane in a level.
inline int minSameLaneGap(const LevelInfo& level) {
    return level.chart.closestGap > 0 ? level.chart.closestGap : kMinSameLaneGapEasy;
}

inline bool levelHasLane(const LevelInfo& level, Lane lane) {
    return static_cast<int>(lane) < level.lanes;
}

}  // namespace gira
