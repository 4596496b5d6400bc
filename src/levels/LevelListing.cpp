#include "levels/LevelListing.h"

#include "levels/LevelInfo.h"

namespace gira {

std::string levelListing() {
    std::string out =
        "# "
        "number\tkey\tband\tsong\tlaunches\tfirst\tlast\tjump\tresults\tbeats\tclosest\topening\n";
    for (const LevelInfo& level : levelTable()) {
        std::string launches;
        for (int i = 0; i < level.lanes; ++i) {
            if (i > 0) launches += ',';
            launches += std::to_string(level.launchesPerLane[static_cast<std::size_t>(i)]);
        }
        std::string opening;
        for (const Launch& l : level.chart.opening) {
            if (!opening.empty()) opening += ',';
            opening += std::to_string(l.frame) + " " + std::string(laneWord(l.lane));
        }
        if (opening.empty()) opening = "-";
        const std::string fields[] = {std::to_string(level.number),
                                      std::string(level.key),
                                      std::string(level.band),
                                      std::string(level.song),
                                      launches,
                                      std::to_string(level.firstLaunch),
                                      std::to_string(level.lastLaunch),
                                      std::to_string(level.jumpFrame),
                                      std::to_string(level.resultsFrame),
                                      std::to_string(level.beats),
                                      std::to_string(level.chart.closestGap),
                                      opening};
        bool first = true;
        for (const std::string& f : fields) {
            if (!first) out += '\t';
            out += f;
            first = false;
        }
        out += '\n';
    }
    return out;
}

}  // namespace gira
