// The rules every level's note chart keeps, as numbers shared by the chart validator, the chart
// generator's checks and the play field: how long each lane's note runs, how close two launches
// on one lane may come, and the fixed opening of level 1.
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

// Levels 1 and 2 keep launches on one lane at least this far apart (longer than any run).
constexpr int kMinSameLaneGapEasy = 31;

// Levels 3 to 7: the closest that two launches on one lane come, exactly; 0 for levels 1 and 2.
constexpr int closestSameLaneGap(int levelNumber) {
    constexpr std::array<int, 8> gaps = {0, 0, 0, 21, 21, 11, 10, 9};
    return levelNumber >= 0 && levelNumber < 8 ? gaps[levelNumber] : 0;
}

// The smallest allowed gap between two launches on one lane in a level.
constexpr int minSameLaneGap(int levelNumber) {
    return levelNumber <= 2 ? kMinSameLaneGapEasy : closestSameLaneGap(levelNumber);
}

// Level 1 always opens with these five launches.
constexpr std::array<Launch, 5> kLevel1Opening = {{{235, Lane::Roja},
                                                   {270, Lane::Roja},
                                                   {288, Lane::Verde},
                                                   {323, Lane::Rosa},
                                                   {348, Lane::Roja}}};

inline bool levelHasLane(const LevelInfo& level, Lane lane) {
    return static_cast<int>(lane) < level.lanes;
}

}  // namespace gira
