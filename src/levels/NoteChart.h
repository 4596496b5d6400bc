// A level's note chart: the (frame, lane) launches of its notes, in frame order.
#pragma once

#include <vector>

#include "levels/LevelInfo.h"

namespace gira {

struct Launch {
    int frame;  // stage frame at which the lane's note jumps to its frame 2
    Lane lane;
    friend bool operator==(const Launch&, const Launch&) = default;
};

using NoteChart = std::vector<Launch>;

// A note launched at tick T sits centred on its target at tick T + kTicksLaunchToTarget: the
// moment its guitar note sounds in the song. The play field's geometry is built around it.
constexpr int kTicksLaunchToTarget = 12;

}  // namespace gira
