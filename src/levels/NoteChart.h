// A level's note chart: the (frame, lane) launches of its notes, in frame order.
#pragma once

#include <vector>

#include "levels/LevelInfo.h"

namespace gira {

using NoteChart = std::vector<Launch>;

// A note launched at tick T sits centred on its target at tick T + kTicksLaunchToTarget: the
// moment its guitar note sounds in the song. The play field's geometry is built around it.
constexpr int kTicksLaunchToTarget = 12;

}  // namespace gira

namespace gira {

// Stage ticks count from the stage's frame 1 (tick 0); frame f is entered at tick f - 1.
constexpr int tickOfFrame(int frame) {
    return frame - 1;
}
// The tick at which a note launched at `frame` is centred on its target.
constexpr int targetTickOfLaunch(int frame) {
    return tickOfFrame(frame) + kTicksLaunchToTarget;
}

// A level's beat grid in stage ticks: beat k lies at originTick + k * ticksPerBeat. The first and
// the last charted notes reach their targets exactly on beats 0 and `beats`; launches round the
// grid to whole ticks.
struct BeatGrid {
    double originTick;
    double ticksPerBeat;
    double bpm() const { return 60.0 * 24.0 / ticksPerBeat; }
};

inline BeatGrid beatGrid(const LevelInfo& level) {
    const double origin = targetTickOfLaunch(level.firstLaunch);
    const double span = level.lastLaunch - level.firstLaunch;
    return {origin, span / level.beats};
}

}  // namespace gira
