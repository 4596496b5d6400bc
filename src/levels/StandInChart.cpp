#include "levels/StandInChart.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gira {

NoteChart standInChart(const LevelInfo& level) {
    const BeatGrid grid = beatGrid(level);
    // Half-beat slots from the first note to the last, weighted per four-bar phrase (quiet,
    // even, busy, sparse) so the song gets verses, choruses and breakdowns.
    const int slots = level.beats * 2 + 1;
    const double phraseWeight[] = {1.0, 1.0, 2.2, 0.3};
    std::vector<double> cumulative(static_cast<std::size_t>(slots));
    double sum = 0;
    for (int s = 0; s < slots; ++s) {
        sum += phraseWeight[(s / 32) % 4];
        cumulative[static_cast<std::size_t>(s)] = sum;
    }
    const int count = std::max(2, level.totalLaunches);
    const int lanePattern[] = {0, 1, 2, 1, 3, 4, 2, 0, 3, 1};
    NoteChart chart;
    int lastFrame = 0;
    for (int i = 0; i < count; ++i) {
        const double want = cumulative.front() + (sum - cumulative.front()) * i / (count - 1);
        const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), want - 1e-9);
        const int slot = static_cast<int>(it - cumulative.begin());
        const double targetTick = grid.originTick + slot * 0.5 * grid.ticksPerBeat;
        int frame = static_cast<int>(std::llround(targetTick)) - kTicksLaunchToTarget + 1;
        if (i == 0) frame = level.firstLaunch;
        if (i == count - 1) frame = level.lastLaunch;
        if (frame <= lastFrame) continue;
        lastFrame = frame;
        chart.push_back({frame, static_cast<Lane>(lanePattern[i % 10] % level.lanes)});
    }
    return chart;
}

}  // namespace gira
