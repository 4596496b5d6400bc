// The names each lane's pieces carry on a level stage: button, note, target, tap handler and the
// note's hit flag, and whether a wrong tap on the lane counts in `cuentaFallos`.
#pragma once

#include <string_view>

#include "levels/LevelInfo.h"

namespace gira {

struct LaneNames {
    std::string_view button;   // botonVerde ...
    std::string_view note;     // nVerde ...
    std::string_view target;   // sombraVerde ...
    std::string_view handler;  // fVerde ...
    std::string_view hitFlag;  // verdeOK ...
    bool wrongTapCountsAsFallo;
};

const LaneNames& laneNames(Lane lane);

// Lane i of the table, for loops over a level's first `lanes` lanes.
constexpr Lane laneAt(int index) {
    return static_cast<Lane>(index);
}
constexpr int laneIndex(Lane lane) {
    return static_cast<int>(lane);
}

}  // namespace gira
