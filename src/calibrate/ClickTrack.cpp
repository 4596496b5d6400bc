#include "calibrate/ClickTrack.h"

namespace gira {

namespace {
constexpr int kMutedGuitar = 28, kSideStick = 37;
constexpr int kBeatsPerBar = 4;
}  // namespace

MusicScore composeClickTrack(const TapBeats& grid) {
    MusicScore score;
    const int bar = grid.bar > 1 ? grid.bar : kBeatsPerBar;
    for (int k = 0; k < grid.beats; ++k) {
        if (!sounds(grid, k)) continue;  // a rest
        const TimeUs at = grid.first + grid.period * k;
        const bool downbeat = k % bar == 0;
        score.events.push_back({at, millis(60), kDrumChannel, 0, kSideStick, downbeat ? 118 : 96});
        score.events.push_back({at, millis(80), 0, kMutedGuitar, downbeat ? 64 : 57, 100});
    }
    score.length = grid.first + grid.period * grid.beats;
    for (auto& mix : score.mix) mix = {110, 64, 0};  // dry: a crisp onset to tap on
    return score;
}

}  // namespace gira
