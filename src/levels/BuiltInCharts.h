// The levels' charts as this build was made with them (the files of src/levels/charts, compiled
// in): what the game server judges replays against, with no files to find at run time.
#pragma once

#include <array>
#include <string_view>

#include "levels/ChartFile.h"

namespace gira {

// The chart file's text of a level, by its key; empty for an unknown key.
std::string_view builtInChartText(std::string_view levelKey);
// The seven charts parsed and checked, in level order (an error names the first refused).
AllChartsResult builtInCharts();

}  // namespace gira
